// What the Projects page changes reaches the Files page's project folders in
// a signed-in editor against the stand-ins: the page reports each change, and
// the editor's wiring has the Files page load its project list anew.

#include "SessionTestSupport.h"

#include "FileManagerView.h"
#include "ProjectListView.h"
#include "ScopeRows.h"

#include <gtest/gtest.h>

namespace projectchangestests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
class ProjectChanges : public StandinSessionTest
{
protected:
    FileManagerView& filesPageOf (LoginDialogJUCE& editor)
    {
        // The Files page is tab 0.
        return *dynamic_cast<FileManagerView*> (tabsOf (editor)->getTabContentComponent (0));
    }

    // Sorted, so a check such as {"Album", "Band"} does not depend on the order in which folders
    // were added.
    static std::vector<std::string> projectFolderNames (FileManagerView& files)
    {
        std::vector<std::string> names;
        for (const auto& entry : files.getRows().getProjects())
            names.push_back (entry.folderItem->name.toStdString());
        std::sort (names.begin(), names.end());
        return names;
    }

    // A synthetic mouse event with click count 1, on and from the given component, passed to the
    // list model's click handler.
    static juce::MouseEvent click (juce::Component& on)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &on, &on, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    }

    TestRoots roots;
};
} // namespace

TEST_F (ProjectChanges, CreatingAProjectAddsItsFolderToTheFilesPage)
{
    standin.configure (R"({"tier":"pro"})");
    const auto user = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, user);
    // "Band" exists before the editor opens, so the first load of the Files page shows it alone.
    createProject (standin, user, "Band");

    ViewRef editor (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
    auto& files = filesPageOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return projectFolderNames (files) == std::vector<std::string> { "Band" }; }));

    projectsPageOf (*editor).showCreateProjectDialog();
    // The Create Project box must be the last one shown, because answerLast answers only the last
    // box.
    ASSERT_EQ (roots.dialogs->lastTitled ("Create Project"), static_cast<int> (roots.dialogs->shown.size()) - 1);
    // AnsweredDialogs::askForm reads typed when the box is answered, so the text has to be set
    // before answerLast.
    roots.dialogs->typed = { { "projectName", "Album" } };
    roots.dialogs->answerLast (0);   // "Create"

    EXPECT_TRUE (pumpUntil ([&] { return projectFolderNames (files) == std::vector<std::string> { "Album", "Band" }; }));
}

TEST_F (ProjectChanges, AcceptingAnInvitationAddsTheProjectsFolderToTheFilesPage)
{
    standin.configure (R"({"tier":"pro"})");
    const auto guest = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, guest);
    const auto owner = issueTokens (standin, "google", R"({"id":"owner-1","email":"owner@example.test"})");
    // The owner invites the guest by email. The guest's editor then sees one invitation and no
    // project folders yet.
    invite (standin, owner, createProject (standin, owner, "Mix Night"), guest.email);

    ViewRef editor (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
    auto& files = filesPageOf (*editor);
    auto& projects = projectsPageOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return projects.getInvitations().size() == 1; }));
    EXPECT_TRUE (files.getRows().getProjects().empty());

    // A click on row 0 of the invitations list is taken as accepting that invitation.
    projects.getInvitationsList().getModel()->listBoxItemClicked (0, click (projects));

    EXPECT_TRUE (pumpUntil ([&] { return projectFolderNames (files) == std::vector<std::string> { "Mix Night" }; }));
    // An "Invitation Accepted" box was shown at some point.
    EXPECT_GE (roots.dialogs->lastTitled ("Invitation Accepted"), 0);
}
} // namespace projectchangestests
