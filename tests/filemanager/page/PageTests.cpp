/*
 * Drives a whole Files page against local backend and storage services reached through
 * StandinClient: each test uploads blobs through write grants, opens a page signed in with an
 * issued token, and pumps the message loop until the tree shows the listing. FilePage holds the
 * token, temporary folders and a clock the page reads, and owns every page it opens so TearDown
 * destroys them before its folders go. ProjectFolders adds projects on a plan with room for three
 * and checks their rows' order, lookups and saved folder preferences. Rows are read by name
 * because listings land on later message-loop turns.
 */
#include "FakeRowOwner.h"
#include "FileManagerView.h"
#include "LogReader.h"
#include "MessagePump.h"
#include "StandinClient.h"
#include "ScopeRootTexts.h"
#include "Screenshot.h"
#include "TempDragCleanup.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <BlockBlobClient.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pagetests
{
using namespace filemanager;
using testsupport::pumpUntil;

namespace
{
// Names of a row's children in the tree's order, which after a listing is the page's sort order.
std::vector<std::string> rowNames (juce::TreeViewItem* parent)
{
    std::vector<std::string> names;
    for (int i = 0; i < parent->getNumSubItems(); ++i)
        names.push_back (static_cast<FileTreeItem*> (parent->getSubItem (i))->name.toStdString());
    return names;
}

// First child whose name matches exactly, or nullptr; the comparison is case-sensitive.
FileTreeItem* childNamed (juce::TreeViewItem* parent, const std::string& name)
{
    for (int i = 0; i < parent->getNumSubItems(); ++i)
        if (auto* row = static_cast<FileTreeItem*> (parent->getSubItem (i)); row->name.toStdString() == name)
            return row;
    return nullptr;
}

/** True once the root shows something other than its loading placeholder. */
bool settled (FileTreeItem* root, const juce::String& loadingText)
{
    // An empty root counts as not yet settled, so a wait keeps pumping until something replaces
    // the placeholder.
    return root->getNumSubItems() > 0 && static_cast<FileTreeItem*> (root->getSubItem (0))->name != loadingText;
}

/** True once the tree shows the row: it has a component drawing it where the
    row's position says. The tree places rows added by a listing on a later
    turn of the message loop (an asynchronous update); until then a new row
    has no component and the position of a row that was never placed. */
bool shownByTree (juce::TreeView& tree, FileTreeItem* row)
{
    // Position relative to the tree; the item found at the row's vertical middle must be the row
    // itself.
    const auto position = row->getItemPosition (true);
    return tree.getItemComponent (row) != nullptr && tree.getItemAt (position.getY() + row->getItemHeight() / 2) == row;
}

juce::MouseEvent leftClick()
{
    // A left click with no modifiers at (0,0) and a click count of 1, passed to itemClicked.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(), 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, nullptr, nullptr, juce::Time(), {}, juce::Time(), 1, false);
}
} // namespace

class FilePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // backendUrl is empty when the test runs outside ctest; the test is then skipped rather
        // than failed.
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        // The token's claim carries the email the page later shows as the signed-in user.
        token = standins.issueToken ("google", R"({"email":"seed.user@example.test"})");
        ASSERT_FALSE (token.empty());
    }

    void TearDown() override
    {
        // Pages go first, while the temporary folders they use still exist; the members themselves
        // are destroyed only after TearDown.
        pages.clear();
    }

    void upload (const std::string& path, int bytes, const std::string& scope = "personal")
    {
        // A write grant for one path in one scope; its SAS URL lets the client upload straight to
        // storage.
        const auto grant = standins.grant ("google", token, scope, "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;

        const auto file = temp.root.getChildFile ("upload.bin");
        // Asked on every upload; createDirectory also succeeds when the folder is already there.
        ASSERT_TRUE (temp.root.createDirectory());
        // A zero-filled block of the requested size: the tests look only at the blob's size.
        juce::MemoryBlock data (static_cast<size_t> (bytes), true);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    FileManagerView& openPage()
    {
        PageEnvironment environment;
        // The page reads the fixture's clock, so a test moves the page's time by adding to
        // clockMs.
        environment.clock = [this] { return clockMs.load(); };
        environment.tempRoot = temp.root;
        environment.appDataRoot = appData.root;
        // Each page gets its own ScriptedDialogs with no answers queued, so any choice it asks is
        // answered with 0.
        pages.push_back (std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl(),
                                                                             std::make_shared<ScriptedDialogs>()),
                                                            environment));
        // Pages live until TearDown or pages.clear(), which is how these tests close a page and
        // make it save.
        return *pages.back();
    }

    FileManagerView& signedInPage()
    {
        auto& page = openPage();
        page.setOAuthCredentials ("google", token, "u1", "seed.user@example.test");
        // EXPECT rather than ASSERT, which cannot be used in a function returning a value; a
        // timeout is reported and the page is still returned.
        EXPECT_TRUE (waitForPersonal (page));
        return page;
    }

    static bool waitForPersonal (FileManagerView& page)
    {
        auto* root = page.getRows().personalRootItem;
        // Waits until the personal root no longer shows its loading text.
        return pumpUntil ([&] { return settled (root, ScopeRootTexts::forScope (ScopeKind::personal).loading); });
    }

    StandinClient standins;
    std::string token;
    testsupport::TempFolder temp, appData;
    std::atomic<juce::int64> clockMs { juce::Time::currentTimeMillis() };
    std::vector<std::unique_ptr<FileManagerView>> pages;
};

TEST_F (FilePage, SeededTreeAppearsSortedWithSizes)
{
    upload ("b.wav", 10);
    upload ("A/x.wav", 2048);
    upload ("a.txt", 5);
    upload ("Zeta", 1);

    auto& page = signedInPage();
    auto* root = page.getRows().personalRootItem;

    // A comes first and Zeta before a.txt: names sort with capitals ahead of lower case.
    EXPECT_EQ (rowNames (root), (std::vector<std::string> { "A", "Zeta", "a.txt", "b.wav" }));
    auto* folder = childNamed (root, "A");
    ASSERT_NE (folder, nullptr);
    EXPECT_TRUE (folder->isFolder);
    ASSERT_EQ (rowNames (folder), std::vector<std::string> { "x.wav" });
    EXPECT_EQ (static_cast<FileTreeItem*> (folder->getSubItem (0))->sizeInBytes, 2048);
    EXPECT_EQ (childNamed (root, "b.wav")->sizeInBytes, 10);
    // Every blob under the root counts: 10 + 2048 + 5 + 1 = 2064.
    EXPECT_EQ (root->getTotalSizeBytes(), 2064);
    EXPECT_EQ (page.getStatusText(), "Signed in: seed.user@example.test");
    EXPECT_EQ (childNamed (root, "a.txt")->changeType, FileChangeType::none) << "the first listing marks nothing";
}

TEST_F (FilePage, SecondListingMarksNewAndModifiedRows)
{
    upload ("keep.wav", 10);
    upload ("grow.wav", 10);
    auto& page = signedInPage();

    upload ("sub/new.wav", 3);
    upload ("grow.wav", 20);
    // Lists again without signing in again; the page compares with the previous listing to mark
    // rows.
    page.populateFileTreeFromAzure ("personal");
    auto* root = page.getRows().personalRootItem;
    // Waits for the new folder as the sign that the second listing has landed.
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (root, "sub") != nullptr; }));

    EXPECT_EQ (childNamed (root, "keep.wav")->changeType, FileChangeType::none);
    EXPECT_EQ (childNamed (root, "grow.wav")->changeType, FileChangeType::modified);
    EXPECT_EQ (childNamed (root, "sub")->changeType, FileChangeType::newFile) << "a folder takes its children's strongest mark";
    EXPECT_EQ (childNamed (childNamed (root, "sub"), "new.wav")->changeType, FileChangeType::newFile);
}

TEST_F (FilePage, DeniedGrantGivesARetryRowWhoseClickReloads)
{
    upload ("one.wav", 1);
    auto& page = signedInPage();
    auto* root = page.getRows().personalRootItem;

    // The cached grant is dropped so the next listing has to ask for a new one and meets the
    // fault.
    page.clearSasCache();
    // One refusal only, so the retry's grant request is answered normally.
    standins.addFault (R"({"path":"/api/storage/sas","count":1,"status":403,"body":{"error":"denied"}})");
    page.populateFileTreeFromAzure ("personal");
    ASSERT_TRUE (waitForPersonal (page));

    ASSERT_EQ (root->getNumSubItems(), 1);
    auto* retry = static_cast<FileTreeItem*> (root->getSubItem (0));
    EXPECT_TRUE (retry->isRetry);
    EXPECT_EQ (retry->name, ScopeRootTexts::forScope (ScopeKind::personal).grantError);
    EXPECT_EQ (page.getStatusText(), "Authentication error");

    // Clicking the retry row lists the scope again, and the uploaded file appears.
    retry->itemClicked (leftClick());
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (root, "one.wav") != nullptr; }));
}

TEST_F (FilePage, FailedListingShowsTheRetryRowNeverNoFiles)
{
    upload ("one.wav", 1);
    auto& page = signedInPage();

    page.clearSasCache();
    // A negative lifetime makes grants that have already expired; the listing then fails at
    // storage, and the root still shows a retry row rather than the empty text.
    standins.configure (R"({"sasLifetimeSeconds":-60})");   // grants the emulator refuses
    page.populateFileTreeFromAzure ("personal");
    auto* root = page.getRows().personalRootItem;
    ASSERT_TRUE (waitForPersonal (page));

    ASSERT_EQ (root->getNumSubItems(), 1);
    auto* row = static_cast<FileTreeItem*> (root->getSubItem (0));
    EXPECT_TRUE (row->isRetry);
    EXPECT_NE (row->name, ScopeRootTexts::forScope (ScopeKind::personal).empty);
}

TEST_F (FilePage, BroadcastFromOnePageReloadsTheRootsItNamesOnAnother)
{
    auto& sender = signedInPage();
    auto& receiver = signedInPage();
    auto* personal = receiver.getRows().personalRootItem;
    auto* shared = receiver.getRows().sharedRootItem;
    // Waits for the shared root's first listing too, so it is not mistaken for a reload caused by
    // the broadcast.
    ASSERT_TRUE (pumpUntil ([&] { return settled (shared, ScopeRootTexts::forScope (ScopeKind::shared).loading); }));

    // Each case adds a file to both roots; only the named roots show theirs.
    struct Case { const char* scope; bool personalShows, sharedShows; };
    int n = 0;
    for (const auto c : { Case { "personal", true, false }, Case { "shared", false, true }, Case { "all", true, true } })
    {
        // Fresh names each case, so a file from an earlier case cannot satisfy the wait.
        const auto personalName = "p" + std::to_string (++n) + ".wav", sharedName = "s" + std::to_string (n) + ".wav";
        upload (personalName, 4);
        upload (sharedName, 4, "shared");
        // The sender is passed so that only the other page reacts.
        FileManagerView::broadcastScopeChanged (c.scope, "", &sender);

        ASSERT_TRUE (pumpUntil ([&]
        {
            return (childNamed (personal, personalName) != nullptr) == c.personalShows
                && (childNamed (shared, sharedName) != nullptr) == c.sharedShows
                && settled (personal, ScopeRootTexts::forScope (ScopeKind::personal).loading)
                && settled (shared, ScopeRootTexts::forScope (ScopeKind::shared).loading);
        })) << c.scope;
        // After the wait, 300 ms more pumping gives a root reloaded in error time to show its
        // file, which the checks below then catch.
        testsupport::pumpFor (std::chrono::milliseconds (300));   // a wrongly asked root would have listed by now
        EXPECT_EQ (childNamed (personal, personalName) != nullptr, c.personalShows) << c.scope;
        EXPECT_EQ (childNamed (shared, sharedName) != nullptr, c.sharedShows) << c.scope;
        EXPECT_EQ (childNamed (sender.getRows().personalRootItem, personalName), nullptr) << "the sender is not asked";
    }
}

TEST_F (FilePage, StatusLineRevertsAfterTenSeconds)
{
    auto& page = signedInPage();
    page.setStatusText ("Uploading...");
    // At 9999 ms after the text was set the page still shows it; one more millisecond and
    // timerCallback brings back the signed-in text.
    clockMs += 9999;
    page.timerCallback();
    EXPECT_EQ (page.getStatusText(), "Uploading...");
    clockMs += 1;
    page.timerCallback();
    EXPECT_EQ (page.getStatusText(), "Signed in: seed.user@example.test");
}

TEST_F (FilePage, LogoutDropsThePreviousUsersRowsAndSecrets)
{
    upload ("private.wav", 1);
    testsupport::LogReader log;
    auto& page = signedInPage();
    ASSERT_NE (childNamed (page.getRows().personalRootItem, "private.wav"), nullptr);

    juce::Button* logout = nullptr;
    // Finds the Logout button among the page's direct children by its text.
    for (auto* child : page.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Logout")
            logout = button;
    ASSERT_NE (logout, nullptr);
    logout->onClick();

    EXPECT_EQ (page.getRows().personalRootItem->getNumSubItems(), 0);
    EXPECT_EQ (page.getRows().sharedRootItem->getNumSubItems(), 0);

    const auto text = log.text();
    // Neither the token nor a SAS signature parameter may appear anywhere in the log.
    EXPECT_EQ (text.find (token), std::string::npos);
    EXPECT_EQ (text.find ("sig="), std::string::npos);
}

TEST_F (FilePage, ClosingKeepsTheFolderStatesOnlyWhileSomeoneIsSignedIn)
{
    const auto prefs = appData.root.getChildFile ("folder_prefs.txt");
    signedInPage();
    // Deleted after signing in, so its presence after closing proves the close wrote it again.
    ASSERT_TRUE (prefs.deleteFile());
    pages.clear();
    EXPECT_TRUE (prefs.existsAsFile());

    // As an account deletion does: the page forgets its user, then the local
    // folder goes. Closing the page afterwards must not bring it back.
    signedInPage().forgetSignedInUser();
    // Removes the whole app data folder, the one the page would save into.
    ASSERT_TRUE (appData.root.deleteRecursively());
    pages.clear();
    EXPECT_FALSE (appData.root.exists());
}

TEST_F (FilePage, ConstructionAgesOutTheDragFolder)
{
    const auto folder = TempDragCleanup::dragFolderIn (temp.root);
    const auto old = folder.getChildFile ("old.wav");
    const auto recent = folder.getChildFile ("recent.wav");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (old.replaceWithText ("x"));
    ASSERT_TRUE (recent.replaceWithText ("x"));
    // Eight days before the page's clock, past the 7-day cut-off; recent.wav keeps its fresh time.
    ASSERT_TRUE (old.setLastModificationTime (juce::Time (clockMs.load() - 8 * juce::int64 { 86400000 })));
    // Built but not signed in: the clean-up runs as part of construction.
    openPage();
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (recent.exists());
}

TEST_F (FilePage, ScreenshotsOfTheSignedInPage)
{
    upload ("Drums/kick.wav", 48000);
    upload ("Drums/snare.wav", 36000);
    upload ("Mixes/final mix.wav", 5 * 1024 * 1024);
    upload ("notes.txt", 900);
    upload ("vocals take 3.wav", 2 * 1024 * 1024);
    upload ("Shared beat.wav", 700000, "shared");

    auto& page = signedInPage();
    ASSERT_TRUE (pumpUntil ([&] { return settled (page.getRows().sharedRootItem, ScopeRootTexts::forScope (ScopeKind::shared).loading); }));
    // A fixed size so the tree lays out its rows and the screenshots have known bounds.
    page.setSize (600, 500);

    // Each uploaded top-level row, where the tree puts it on the page. The
    // listings adding the rows are not enough: the pictures wait until the
    // tree has placed every row, or they show rows it has not drawn yet.
    auto* personal = page.getRows().personalRootItem;
    const std::vector<std::pair<FileTreeItem*, std::string>> expected { { personal, "Drums" }, { personal, "Mixes" },
                                                                        { personal, "notes.txt" },
                                                                        { personal, "vocals take 3.wav" },
                                                                        { page.getRows().sharedRootItem, "Shared beat.wav" } };
    ASSERT_TRUE (pumpUntil ([&]
    {
        return std::all_of (expected.begin(), expected.end(), [&] (const auto& entry)
        {
            auto* row = childNamed (entry.first, entry.second);
            return row != nullptr && shownByTree (page.getTree(), row);
        });
    })) << "the tree never showed every uploaded row";

    std::vector<std::pair<std::string, juce::Rectangle<int>>> rows;
    for (const auto& [root, name] : expected)
    {
        auto* row = childNamed (root, name);
        ASSERT_NE (row, nullptr) << name;
        // Converts the row's tree-relative area to page coordinates to compare it with the tree's
        // bounds and the image.
        const auto area = page.getLocalArea (&page.getTree(), row->getItemPosition (true));
        const auto tree = page.getTree().getBounds();
        // The row must start inside the tree and end above its bottom, or the pixel checks would
        // read outside it.
        ASSERT_TRUE (tree.contains (area.getTopLeft()) && area.getBottom() <= tree.getBottom())
            << name << ": the row shows on the page";
        // Clipped to the tree so the ink count scans only what the tree draws.
        rows.emplace_back (name, area.getIntersection (tree));
    }

    // Per theme, the expected colours of the page margin, the tree background and the row text.
    struct Theme { bool dark; const char* name; juce::uint32 page, tree, text; };
    for (const auto& theme : { Theme { false, "files-page-light", 0xfff5f5f5, 0xffffffff, 0xff000000 },
                               Theme { true, "files-page-dark", 0xff202428, 0xff24282c, 0xfff0f0f0 } })
    {
        page.setDarkMode (theme.dark);
        const auto file = testsupport::saveScreenshot (page, theme.name);
        ASSERT_TRUE (file.existsAsFile()) << theme.name;
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_EQ (image.getBounds(), page.getLocalBounds()) << theme.name;

        // The page's margin, and the tree's own background right of its last row.
        EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), theme.page) << theme.name;
        const auto tree = page.getTree().getBounds();
        EXPECT_EQ (image.getPixelAt (tree.getCentreX(), tree.getBottom() - 4).getARGB(), theme.tree) << theme.name;

        // Every row's name is drawn in the text colour (its edges smoothed).
        const auto text = juce::Colour (theme.text);
        // Smoothed text has edge pixels between ink and background, so each channel may differ by
        // up to 50.
        const auto nearText = [&] (juce::Colour c)
        {
            return std::abs (c.getRed() - text.getRed()) <= 50 && std::abs (c.getGreen() - text.getGreen()) <= 50
                && std::abs (c.getBlue() - text.getBlue()) <= 50;
        };
        for (const auto& [name, row] : rows)
        {
            // Right of the row's icon, left of a file's size.
            const auto area = row.withTrimmedLeft (row.getHeight() + 8).withTrimmedRight (80);
            // Counts near-text pixels after trimming the row's height plus 8 px on the left and 80
            // px on the right; more than 20 means a name was drawn.
            int ink = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    ink += nearText (image.getPixelAt (x, y)) ? 1 : 0;
            EXPECT_GT (ink, 20) << theme.name << ": no text in the row of " << name;
        }
    }
}

TEST_F (FilePage, ProjectRootsListAndFindTheirRowAgainAfterARebuild)
{
    const auto created = standins.post ("/api/projects/create",
        R"({"oauthProvider":"google","oauthToken":")" + token + R"(","name":"Band"})");
    // Either 200 or 201 is accepted for a created project.
    ASSERT_TRUE (created.status == 200 || created.status == 201) << created.body;
    const auto projectId = created.json()["project"]["id"].toString().toStdString();
    ASSERT_FALSE (projectId.empty());

    // A write grant for a project blob needs the projectId and the blob's path within the project.
    const auto grant = standins.post ("/api/storage/sas",
        R"({"oauthProvider":"google","oauthToken":")" + token + R"(","scope":"project","permissions":"write","projectId":")"
            + projectId + R"(","blobPath":"stems/bass.wav"})");
    ASSERT_EQ (grant.status, 200) << grant.body;
    auto client = storage::BlockBlobClient::fromUrl (grant.json()["sasUrl"].toString().toStdString());
    ASSERT_TRUE (client.ok());
    ASSERT_TRUE (temp.root.createDirectory());
    const auto file = temp.root.getChildFile ("bass.bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok());

    auto& page = signedInPage();
    const auto projectRow = [&]() -> FileTreeItem*
    {
        // findProject is asked each time because a rebuild replaces the project rows, leaving any
        // stored row pointer deleted.
        auto* entry = page.getRows().findProject (projectId);
        return entry != nullptr ? entry->folderItem : nullptr;
    };
    ASSERT_TRUE (pumpUntil ([&] { return projectRow() != nullptr && childNamed (projectRow(), "stems") != nullptr; }));
    EXPECT_EQ (page.getScopeForItem (childNamed (projectRow(), "stems")), "project");
    EXPECT_EQ (page.getProjectIdForItem (childNamed (projectRow(), "stems")), projectId);
    // The storage text ends with the user's role in the project.
    EXPECT_TRUE (page.getStorageText (projectRow()).endsWith ("Owner"));

    // The grant is refused while the project folders are rebuilt under it:
    // the error lands on the new row of the same project.
    page.clearSasCache();
    // The refusal arrives 800 ms late, so the rebuild below happens while the grant request is
    // still pending.
    standins.addFault (R"({"path":"/api/storage/sas","count":1,"status":403,"delayMs":800,"body":{"error":"denied"}})");
    page.populateProjectFiles (projectId);
    auto* before = projectRow();
    // Replaces the project rows with one entry for the same project; the row before is deleted
    // here.
    page.getRows().setProjects ({ { projectId, "Band", "owner", 0.0 } });
    ASSERT_NE (projectRow(), nullptr);

    const auto grantError = ScopeRootTexts::forScope (ScopeKind::project).grantError;
    // The late error has to land on the new row, found through findProject, as its only child
    // showing the project grant error.
    ASSERT_TRUE (pumpUntil ([&] { return projectRow()->getNumSubItems() == 1
                                         && static_cast<FileTreeItem*> (projectRow()->getSubItem (0))->name == grantError; }));
    auto* retry = static_cast<FileTreeItem*> (projectRow()->getSubItem (0));
    EXPECT_TRUE (retry->isRetry);
    // The retry row keeps the scope to reload as a project key, not a row pointer.
    EXPECT_EQ (retry->retryRoot, ScopeKey::project (projectId));
    juce::ignoreUnused (before);   // deleted by the rebuild: never touched again

    retry->itemClicked (leftClick());
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (projectRow(), "stems") != nullptr; }));
}

//==============================================================================
// Project folders and folder preferences

class ProjectFolders : public FilePage
{
protected:
    void SetUp() override
    {
        FilePage::SetUp();
        // Configured only when the base SetUp did not skip, since a skipped test has no services
        // to configure.
        if (! IsSkipped())
            standins.configure (R"({"tier":"pro"})");   // room for three projects
    }

    /** A new project of the user's, holding one blob at blobPath. */
    std::string createProjectWith (const std::string& name, const std::string& blobPath)
    {
        const auto created = standins.post ("/api/projects/create",
            R"({"oauthProvider":"google","oauthToken":")" + token + R"(","name":")" + name + R"("})");
        // EXPECT rather than ASSERT because the helper returns a value; on failure the id it
        // returns may be empty.
        EXPECT_EQ (created.status, 201) << created.body;
        const auto id = created.json()["project"]["id"].toString().toStdString();

        const auto grant = standins.post ("/api/storage/sas",
            R"({"oauthProvider":"google","oauthToken":")" + token + R"(","scope":"project","permissions":"write","projectId":")"
                + id + R"(","blobPath":")" + blobPath + R"("})");
        EXPECT_EQ (grant.status, 200) << grant.body;
        auto client = storage::BlockBlobClient::fromUrl (grant.json()["sasUrl"].toString().toStdString());
        EXPECT_TRUE (client.ok());
        EXPECT_TRUE (temp.root.createDirectory());
        const auto file = temp.root.getChildFile ("project.bin");
        EXPECT_TRUE (file.replaceWithText ("0123456789"));
        EXPECT_TRUE (client.get().uploadFromFile (file, {}).ok());
        return id;
    }

    /** The project rows' names under the "Projects" header, in row order. */
    static std::vector<std::string> projectRowNames (FileManagerView& page)
    {
        std::vector<std::string> names;
        for (const auto& entry : page.getRows().getProjects())
            names.push_back (entry.folderItem->name.toStdString());
        return names;
    }

    /** True once every project row lists the blob named after its project. */
    static bool everyProjectListed (FileManagerView& page)
    {
        const auto& entries = page.getRows().getProjects();
        // No projects counts as not listed, so a wait cannot pass before the project list arrives.
        if (entries.empty())
            return false;
        for (const auto& entry : entries)
            if (childNamed (entry.folderItem, entry.name + ".wav") == nullptr)
                return false;
        return true;
    }

    static std::string prefsText (const juce::File& appDataRoot)
    {
        return appDataRoot.getChildFile ("folder_prefs.txt").loadFileAsString().toStdString();
    }
};

TEST_F (ProjectFolders, EachSortModeOrdersTheFoldersAndEachListsItsBlobs)
{
    for (const auto* name : { "beta", "gamma", "Alpha" })
        createProjectWith (name, std::string (name) + ".wav");

    testsupport::LogReader log;
    auto& page = signedInPage();
    ASSERT_TRUE (pumpUntil ([&] { return everyProjectListed (page); }));

    using Names = std::vector<std::string>;
    EXPECT_EQ (projectRowNames (page), (Names { "beta", "gamma", "Alpha" })) << "newest first: the backend's order";
    ASSERT_NE (page.getRows().getProjectsHeader(), nullptr);
    EXPECT_EQ (page.getRows().getProjectsHeader()->name, "Projects");
    EXPECT_TRUE (page.getRows().getProjectsHeader()->isSectionHeader);
    // Exactly one creation line: the three folders are made in one pass.
    EXPECT_EQ (log.count ("FileManagerView::loadProjects - created 3 project folders"), 1);

    struct Case { int mode; Names order; const char* line; };
    // Modes 1, 2 and 0 sort by name ascending, name descending and newest; each is saved to
    // folder_prefs.txt at once and triggers exactly one rebuild.
    for (const auto& c : { Case { 1, { "Alpha", "beta", "gamma" }, "projectSort:name_asc\r\n" },
                           Case { 2, { "gamma", "beta", "Alpha" }, "projectSort:name_desc\r\n" },
                           Case { 0, { "beta", "gamma", "Alpha" }, "projectSort:newest\r\n" } })
    {
        // Counted before the change so the wait needs exactly one new rebuild line.
        const auto rebuilds = log.count ("Project list changed, rebuilding project folders");
        page.setProjectSort (c.mode);
        EXPECT_NE (prefsText (appData.root).find (c.line), std::string::npos) << "saved at once: " << c.mode;
        ASSERT_TRUE (pumpUntil ([&] { return log.count ("Project list changed, rebuilding project folders") == rebuilds + 1
                                             && everyProjectListed (page); })) << c.mode;
        EXPECT_EQ (projectRowNames (page), c.order) << c.mode;
        EXPECT_EQ (page.getProjectSortMode(), c.mode);

        // Each row's lookups give its own project.
        for (const auto& entry : page.getRows().getProjects())
            EXPECT_EQ (page.getProjectIdForItem (childNamed (entry.folderItem, entry.name + ".wav")), entry.id);
    }
}

TEST_F (ProjectFolders, TheSameListTwiceLeavesTheRowsAndTheirFilesAlone)
{
    createProjectWith ("Band", "Band.wav");
    auto& page = signedInPage();
    ASSERT_TRUE (pumpUntil ([&] { return everyProjectListed (page); }));
    int lists = 0;
    // Counts every projects list the page receives, whether or not it changed.
    page.onProjectsLoaded = [&lists] (const std::vector<BackendClient::ProjectSummary>&) { ++lists; };

    auto* row = page.getRows().getProjects().front().folderItem;
    auto* file = childNamed (row, "Band.wav");
    // Closed first, so the check below shows that loading the same list keeps the row's open
    // state.
    row->setOpen (false);

    testsupport::LogReader log;
    // Same list again: the row object, its file row and its closed state all stay, and no change
    // is logged.
    page.loadProjects();
    ASSERT_TRUE (pumpUntil ([&] { return lists == 1; })) << "onProjectsLoaded hears every list";
    EXPECT_EQ (page.getRows().getProjects().front().folderItem, row);
    EXPECT_EQ (childNamed (row, "Band.wav"), file) << "its loaded files stay";
    EXPECT_FALSE (row->isOpen());
    EXPECT_EQ (log.count ("Project list changed"), 0);

    // A changed list rebuilds.
    createProjectWith ("Solo", "Solo.wav");
    // A second project changes the list, so this load rebuilds once.
    page.loadProjects();
    ASSERT_TRUE (pumpUntil ([&] { return lists == 2 && page.getRows().getProjects().size() == 2; }));
    EXPECT_EQ (log.count ("Project list changed, rebuilding project folders"), 1);
}

TEST_F (ProjectFolders, OpenFoldersAndClosedRootsComeBackOnTheNextPage)
{
    upload ("Drums/kick.wav", 1);
    upload ("Mixes/final.wav", 1);
    upload ("beat.wav", 1, "shared");
    const auto projectId = createProjectWith ("Band", "Songs/Band.wav");

    {
        auto& page = signedInPage();
        ASSERT_TRUE (pumpUntil ([&] { auto* e = page.getRows().findProject (projectId);
                                      return e != nullptr && childNamed (e->folderItem, "Songs") != nullptr; }));
        ASSERT_TRUE (pumpUntil ([&] { return childNamed (page.getRows().sharedRootItem, "beat.wav") != nullptr; }));
        auto* personal = page.getRows().personalRootItem;
        auto* mixes = childNamed (personal, "Mixes");
        ASSERT_NE (mixes, nullptr) << testing::PrintToString (rowNames (personal));
        // With no saved folder states every folder starts open.
        EXPECT_TRUE (mixes->isOpen()) << "before any save every folder opens";

        // Closes one personal folder, the shared root and a project folder, then destroys the page
        // so it saves them.
        mixes->setOpen (false);
        page.getRows().sharedRootItem->setOpen (false);
        childNamed (page.getRows().findProject (projectId)->folderItem, "Songs")->setOpen (false);
        pages.clear();   // the page saves as it goes
    }

    const auto saved = prefsText (appData.root);
    // Drums, still open, is saved right after the saved marker; roots save their open flag as 0 or
    // 1.
    EXPECT_NE (saved.find ("folderStates:saved\r\nopenFolder:personal:Drums\r\n"), std::string::npos) << saved;
    EXPECT_NE (saved.find ("containerOpen:shared:0\r\n"), std::string::npos) << saved;
    EXPECT_NE (saved.find ("containerOpen:project:" + projectId + ":1\r\n"), std::string::npos) << saved;

    // A new page reads the file back: Drums reopens, Mixes stays closed, and the shared root stays
    // closed while the personal root is open.
    auto& page = signedInPage();
    auto* personal = page.getRows().personalRootItem;
    ASSERT_NE (childNamed (personal, "Drums"), nullptr) << testing::PrintToString (rowNames (personal));
    ASSERT_NE (childNamed (personal, "Mixes"), nullptr) << testing::PrintToString (rowNames (personal));
    EXPECT_TRUE (childNamed (personal, "Drums")->isOpen());
    EXPECT_FALSE (childNamed (personal, "Mixes")->isOpen());
    EXPECT_TRUE (personal->isOpen());
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (page.getRows().sharedRootItem, "beat.wav") != nullptr; }));
    EXPECT_FALSE (page.getRows().sharedRootItem->isOpen());

    ASSERT_TRUE (pumpUntil ([&] { auto* e = page.getRows().findProject (projectId);
                                  return e != nullptr && childNamed (e->folderItem, "Songs") != nullptr; }));
    EXPECT_TRUE (page.getRows().findProject (projectId)->folderItem->isOpen());
    EXPECT_FALSE (childNamed (page.getRows().findProject (projectId)->folderItem, "Songs")->isOpen());

    // The options page's reset forgets it all: every folder opens again.
    page.resetFolderOpenStates();
    EXPECT_FALSE (page.getFolderStates().folderStatesSaved);
    ASSERT_TRUE (waitForPersonal (page));
    ASSERT_NE (childNamed (page.getRows().personalRootItem, "Mixes"), nullptr);
    EXPECT_TRUE (childNamed (page.getRows().personalRootItem, "Mixes")->isOpen());
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (page.getRows().sharedRootItem, "beat.wav") != nullptr; }));
    EXPECT_TRUE (page.getRows().sharedRootItem->isOpen());
}

TEST_F (ProjectFolders, TheSortMenuOfAProjectRowSetsTheOrder)
{
    createProjectWith ("beta", "beta.wav");
    createProjectWith ("Alpha", "Alpha.wav");
    auto& page = signedInPage();
    ASSERT_TRUE (pumpUntil ([&] { return everyProjectListed (page); }));

    RowCommand command;
    command.id = RowCommandId::sortNameAscending;
    // The project id in the command is not a real one; the sort still applies to the whole project
    // list.
    command.scope = ScopeKey::project ("p");
    page.runRowCommand (command);
    ASSERT_TRUE (pumpUntil ([&] { return projectRowNames (page) == std::vector<std::string> { "Alpha", "beta" }; }));
    EXPECT_EQ (page.getProjectSortMode(), 1);

    // The next page starts in the saved order.
    auto& next = signedInPage();
    // The new page starts in mode 1, taken from what the first page saved.
    EXPECT_EQ (next.getProjectSortMode(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return projectRowNames (next) == std::vector<std::string> { "Alpha", "beta" }; }));
}
} // namespace pagetests
