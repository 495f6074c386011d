// What the Projects page changes reaches the Files page's project folders:
// the page reports each change through onProjectsChanged, which the editor
// answers by reloading the Files page's project list in full.

#include "FileManagerView.h"
#include "MessagePump.h"
#include "ProjectStandinFixture.h"
#include "TestPageServices.h"

using testsupport::pumpUntil;

namespace
{
// Gives the Files page's project folder names in row order, and an empty vector when no project
// rows are loaded.
std::vector<std::string> projectFolderNames (FileManagerView& files)
{
    std::vector<std::string> names;
    for (const auto& entry : files.getRows().getProjects())
        names.push_back (entry.folderItem->name.toStdString());
    return names;
}

// A one-click mouse event at the component's origin with no modifiers, timed now; it exists only
// to pass to listBoxItemClicked.
juce::MouseEvent click (juce::Component& on)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &on, &on, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

class ProjectsPageAndFilesPage : public ProjectStandinTest
{
protected:
    FileManagerView& openFilesPage (const User& user)
    {
        // The Files page shares the fixture's app data folder but uses its own temp root, with
        // auto cleanup turned off.
        auto environment = pageEnvironmentIn (appData.root);
        environment.tempRoot = temp.root;
        environment.autoCleanupEnabled = false;
        files = std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl()), environment);
        // The Files page signs in as the same user as the Projects page, so both lists come from
        // that user's projects.
        files->setOAuthCredentials ("google", user.token, "u", user.email);

        // As the editor wires the two pages.
        page->onProjectsChanged = [this]
        {
            // The fixture's count of changes is kept, so tests can still check how many changes
            // the Projects page reported.
            ++changes;
            // Clearing the signature first is what makes loadProjects a full reload and not a kept
            // list.
            files->projectListSignature.clear();
            files->loadProjects();
        };
        return *files;
    }

    void TearDown() override
    {
        // The Files page is released before the base tear-down closes the Projects page, whose
        // handler refers to it.
        files.reset();
        ProjectStandinTest::TearDown();
    }

    testsupport::TempFolder temp;
    std::unique_ptr<FileManagerView> files;
};

TEST_F (ProjectsPageAndFilesPage, CreatingAProjectAddsItsFolder)
{
    const auto owner = signIn ("own", "owner@example.test");
    createProject (owner, "Band");
    openPage (owner);
    auto& filesPage = openFilesPage (owner);
    // The project made before the pages opened must show as a folder before the test creates
    // another.
    ASSERT_TRUE (pumpUntil ([&] { return projectFolderNames (filesPage) == std::vector<std::string> { "Band" }; }));

    page->showCreateProjectDialog();
    auto* create = dialogs->waitForTitle ("Create Project");
    ASSERT_NE (create, nullptr);
    dialogs->click (*create, "Create", { { "projectName", "Album" } });

    // After the wait for a second folder, the new one must come after the old one, from exactly
    // one reported change.
    ASSERT_TRUE (pumpUntil ([&] { return projectFolderNames (filesPage).size() == 2; }));
    EXPECT_EQ (projectFolderNames (filesPage), (std::vector<std::string> { "Band", "Album" }));
    EXPECT_EQ (changes, 1);
}

TEST_F (ProjectsPageAndFilesPage, AcceptingAnInvitationAddsTheProjectsFolder)
{
    const auto owner = signIn ("own", "owner@example.test");
    const auto guest = signIn ("gst", "guest@example.test");
    const auto projectId = createProject (owner, "Mix\xe2\x80\x8f Night\x07");
    invite (owner, projectId, "guest@example.test", "viewer");

    openPage (guest);
    auto& filesPage = openFilesPage (guest);
    // Before accepting, the guest has an invitation but the Files page shows no project rows and
    // no projects header.
    page->refresh();
    ASSERT_TRUE (pumpUntil ([&] { return page->getInvitations().size() == 1; }));
    EXPECT_TRUE (filesPage.getRows().getProjects().empty());
    EXPECT_EQ (filesPage.getRows().getProjectsHeader(), nullptr);

    // A click on the first invitation row accepts it, which reports a change and reloads the Files
    // page.
    page->getInvitationsList().getModel()->listBoxItemClicked (0, click (*page));
    ASSERT_TRUE (pumpUntil ([&] { return filesPage.getRows().getProjects().size() == 1; }));

    const auto& entry = filesPage.getRows().getProjects().front();
    EXPECT_EQ (entry.id, projectId) << "the folder is the project's, found by its id";
    EXPECT_EQ (entry.folderItem->name, "Mix Night") << "the server's name without its control and bidi characters";
    // The folder has the viewer role because the guest was invited as a viewer.
    EXPECT_TRUE (filesPage.isViewerRole (entry.folderItem));
    ASSERT_NE (filesPage.getRows().getProjectsHeader(), nullptr);
}
