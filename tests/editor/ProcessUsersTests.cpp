// Two editors of one process, against the stand-ins: the drag cache, the
// application-data folder and the log are the process's, so what a sign-out
// or an account deletion in one window clears spares the user signed in in
// the other; a deleted account's other window signs out with it. And the
// open folders the Files page keeps there at each way a session ends.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "DragCache.h"
#include "FileManagerView.h"
#include "FolderPrefsText.h"
#include "ProcessSession.h"
#include "ProjectListView.h"
#include "ScopeRows.h"

#include <BlockBlobClient.h>

#include <gtest/gtest.h>

namespace processuserstests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
using namespace std::chrono_literals;

// Ways the session in the first window can end. end() turns each one into the action that causes
// it: the Account page's logout, the Files page's Logout button, a backend 401 followed by a
// refresh the provider refuses for good, a backend 401 whose renewal cannot read the store, or
// deletion of the account.
enum class Ending { logout, filesPageLogout, refusedForGood, renewalFailed, deletion };

// One row of the table. The first four fields set up the scene, and the last three are what the
// test expects to see once A's session in the first window has ended.
struct TwoWindows
{
    const char* name;
    bool secondIsTheSameUser;   // else: another user, B, signed in there first
    Ending ending;              // of A's session in the first window
    // Whether the second window still shows its tabs after A's session ends, rather than the
    // sign-in buttons.
    bool secondSignedInAfter;
    // Whether B's drag-cache entry and the file it points to both survive.
    bool bCopyKept;
    // Whether the application-data folder and the log file are both still there.
    bool appDataKept;
};

// gtest prints a parameter through this, so a failure names the table row rather than dumping the
// struct's bytes.
void PrintTo (const TwoWindows& t, std::ostream* os) { *os << t.name; }

// Every editor this fixture makes shares its roots and its one drag cache, and that sharing is
// what lets two editors stand for two windows of one process.
class WindowsOfOneProcess : public StandinSessionTest
{
protected:
    /** An editor over the test's roots and drag cache, whose sign-in with
        provider the test answers. */
    LoginDialogJUCE* makeWindow (std::shared_ptr<ScriptedProvider> provider)
    {
        // Only the slot of the provider's type in the copied set is replaced; the other slot keeps
        // what getSharedOAuthManagers returned.
        auto providers = getSharedOAuthManagers();
        (provider->type == OAuthProvider::google ? providers.googleOAuth : providers.discordOAuth) = provider;
        auto environment = roots.environment();
        // This is a raw pointer to the fixture's cache, so the cache must outlive every editor
        // made here. It does, because editors live in the test body and the cache is a fixture
        // member.
        environment.dragCacheOverride = &cache;
        // The caller owns the returned editor; every caller here wraps it in a ViewRef at once.
        return new LoginDialogJUCE (providers, environment);
    }

    void signIn (LoginDialogJUCE& editor, ScriptedProvider& provider, const IssuedTokens& tokens, const std::string& userId)
    {
        const auto* buttonName = provider.type == OAuthProvider::google ? "googleLoginButton" : "discordLoginButton";
        // The click starts a sign-in. ScriptedProvider::authenticate holds its callback in pending
        // until the test answers it.
        dynamic_cast<juce::Button*> (childNamed (editor, buttonName))->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return provider.pending != nullptr; }));
        auto result = signedInAs (tokens.accessToken, tokens.email);
        result.userId = userId;
        result.refreshToken = tokens.refreshToken;
        provider.answer (result);
        // The tabs becoming visible is the sign that the editor accepted the answer.
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (editor)->isVisible(); }));
    }

    /** A copy in the drag cache for userId; its key. */
    std::string cacheCopyOf (const std::string& userId)
    {
        // One source file per user under the temp root, for example "a-1.wav" containing "audio of
        // a-1".
        const auto source = roots.temp.root.getChildFile ("downloads").getChildFile (juce::String (userId) + ".wav");
        EXPECT_TRUE (source.create().wasOk() && source.replaceWithText ("audio of " + juce::String (userId)));
        // A's and B's keys differ only in the user id, so each user gets a separate cache entry
        // for the same path.
        const auto key = DragCache::makeKey (userId, "personal", {}, "takes/take.wav");
        // The entry is stored with an etag. Later, an empty getCachedEtag is the test's sign that
        // the entry was dropped.
        cache.store (key, source, "\"etag\"", 12);
        EXPECT_NE (cache.getCachedFile (key), juce::File());
        return key;
    }

    /** Ends the session of user, signed in with google in editor, as ending says. */
    void end (LoginDialogJUCE& editor, ScriptedProvider& google, const IssuedTokens& user, Ending ending)
    {
        // The backend refuses the user's token once.
        const auto refuseTheToken = [&]
        {
            // The fault answers 401 once (count 1) on the project-list path, and only to a request
            // whose body contains this user's access token. The other window's requests therefore
            // go through.
            standin.addFault (R"({"path":"/api/projects/list","count":1,"status":401,"body":{"error":"Unauthorized"},"bodyContains":")"
                              + user.accessToken + R"("})");
            // The refresh makes the Projects page ask for the list now, so the 401 arrives at once
            // instead of on some later poll.
            projectsPageOf (editor).refresh();
        };

        switch (ending)
        {
            case Ending::logout:
                accountPageOf (editor).onLogout();
                break;

            case Ending::filesPageLogout:
                // The Logout button is found by its text among the Files page's children, and its
                // onClick is called directly. If no such button exists, nothing happens and the
                // caller's wait for the sign-in buttons fails.
                for (auto* child : filesPageOf (editor).getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Logout")
                        button->onClick();
                break;

            case Ending::refusedForGood:
                // And the provider the refresh token.
                google.refreshAnswers = { failedWith ("The refresh token is not valid", true) };
                refuseTheToken();
                break;

            case Ending::renewalFailed:
                // And the store answers none of the renewal's reads.
                editor.setRefreshRetryDelayForTesting (10);
                // failsNow never counts a negative number down, so -1 makes every later read fail.
                roots.store->failing.reads = -1;
                refuseTheToken();
                break;

            case Ending::deletion:
                accountPageOf (editor).onAccountDeleted();
                break;
        }
    }

    // The Files page is tab 0.
    static FileManagerView& filesPageOf (LoginDialogJUCE& editor)
    {
        return *dynamic_cast<FileManagerView*> (tabsOf (editor)->getTabContentComponent (0));
    }

    TestRoots roots;
    // The cache's folder lies inside roots.appData. roots is declared first, so it is built before
    // this initializer reads it.
    DragCache cache { roots.appData.getChildFile ("cache") };
};

// The same fixture, run once for each TwoWindows row.
class TwoWindowsOfOneProcess : public WindowsOfOneProcess,
                               public testing::WithParamInterface<TwoWindows>
{
};
} // namespace

TEST_P (TwoWindowsOfOneProcess, ClearWhatIsSharedOnlyWhenNoOtherUserIsSignedIn)
{
    const auto& t = GetParam();
    auto googleOfFirst = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    auto discordOfSecond = std::make_shared<ScriptedProvider> (OAuthProvider::discord);
    const auto a = issueTokens (standin, "google", R"({"id":"a-1","email":"a@example.com","name":"A"})");
    const auto b = issueTokens (standin, "discord", R"({"id":"b-1","email":"b@example.com","username":"b"})");

    ViewRef first (makeWindow (googleOfFirst));
    std::unique_ptr<ViewRef> second;
    // When the second window is another user's, B opens it and signs in before A, so B holds a
    // live session in the process.
    if (! t.secondIsTheSameUser)
    {
        second = std::make_unique<ViewRef> (makeWindow (discordOfSecond));
        signIn (**second, *discordOfSecond, b, "b-1");
    }

    // A signs in last: the process session is A's.
    signIn (*first, *googleOfFirst, a, "a-1");
    // For the same user, the second window opens after A's sign-in. It reaches its tabs without
    // any sign-in of its own, by taking up the process session, which is A's.
    if (t.secondIsTheSameUser)
    {
        second = std::make_unique<ViewRef> (makeWindow (discordOfSecond));
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (**second)->isVisible(); })) << "A's second window";
    }
    // A signed in last, so the process session is A's Google one.
    ASSERT_TRUE (getProcessSession().isOf ("google", "a-1"));

    const auto keyOfA = cacheCopyOf ("a-1");
    const auto keyOfB = cacheCopyOf ("b-1");
    // B's file is kept so the test can check afterwards whether it still exists on disk.
    const auto copyOfB = cache.getCachedFile (keyOfB);

    end (*first, *googleOfFirst, a, t.ending);
    ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*first); }));
    // The extra 200 ms lets work posted after the sign-in screen appears finish before the checks
    // run.
    testsupport::pumpFor (200ms);

    // A's own entry goes in every row.
    EXPECT_EQ (cache.getCachedEtag (keyOfA), "") << "A's copy stays";
    // For example, in the same-user deletion row no other user is signed in, so B's entry and file
    // go too.
    EXPECT_EQ (cache.getCachedEtag (keyOfB) != "", t.bCopyKept);
    EXPECT_EQ (copyOfB.existsAsFile(), t.bCopyKept);
    EXPECT_EQ (roots.appData.isDirectory(), t.appDataKept);
    EXPECT_EQ (roots.logFile.existsAsFile(), t.appDataKept);

    EXPECT_EQ (tabsOf (**second)->isVisible(), t.secondSignedInAfter);
    EXPECT_EQ (showsSignInButtons (**second), ! t.secondSignedInAfter);
    // Only when B holds the second window: B's stored Discord credential must be untouched by A's
    // ending.
    if (! t.secondIsTheSameUser)
    {
        const auto storedB = roots.store->loadToken (OAuthProvider::discord);
        ASSERT_TRUE (storedB.has_value()) << "B's credential was deleted";
        EXPECT_EQ (storedB->accessToken, b.accessToken);
    }
    // After a deletion, A's stored credential is gone and the process session is invalid, so no
    // editor opened later can take up the deleted account.
    if (t.ending == Ending::deletion)
    {
        EXPECT_FALSE (roots.store->loadToken (OAuthProvider::google).has_value()) << "A's credential stays";
        EXPECT_FALSE (getProcessSession().valid) << "a later editor would adopt the deleted account";
    }
}

// Only the last row expects anything removed beyond A's copy: A deleting an account that also
// holds the second window signs that window out and removes every shared thing. In the other rows
// B holds the second window, and everything shared stays.
INSTANTIATE_TEST_SUITE_P (Table, TwoWindowsOfOneProcess, testing::Values (
    TwoWindows { "ALogoutLeavesTheOtherUsersCopies", false, Ending::logout, true, true, true },
    TwoWindows { "ARefusedSessionLeavesTheOtherUsersCopies", false, Ending::refusedForGood, true, true, true },
    TwoWindows { "ADeletionLeavesTheOtherUsersCopiesFilesAndLog", false, Ending::deletion, true, true, true },
    TwoWindows { "ADeletionSignsOutTheAccountsOtherWindowAndRemovesEverything", true, Ending::deletion, false, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct SessionEnd
{
    const char* name;
    Ending ending;
    // When set, B signs in with Discord in a second editor, in addition to A's window.
    bool anotherUserSignedIn;   // in a second window of the process
    // Whether folder_prefs.txt should afterwards hold the personal open folders, which is expected
    // to be exactly {"Drums"}.
    bool foldersKept;
};

void PrintTo (const SessionEnd& e, std::ostream* os) { *os << e.name; }

// Runs the same TwoWindows fixture once for each SessionEnd row, checking what the Files page
// writes to folder_prefs.txt.
class OpenFoldersAtTheEndOfASession : public WindowsOfOneProcess,
                                      public testing::WithParamInterface<SessionEnd>
{
protected:
    /** A file of user's personal storage at path. */
    void upload (const IssuedTokens& user, const std::string& path)
    {
        const auto grant = standin.grant ("google", user.accessToken, "personal", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        // The same local file, holding "audio", is rewritten and uploaded for every path.
        const auto file = roots.temp.root.getChildFile ("upload.wav");
        ASSERT_TRUE (file.replaceWithText ("audio"));
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    // Searches only the direct children of the personal root, by name, and returns null when there
    // is no match. Each child is cast to FileTreeItem without a check.
    static FileTreeItem* folderNamed (FileManagerView& files, const juce::String& name)
    {
        auto* personal = files.getRows().personalRootItem;
        for (int i = 0; i < personal->getNumSubItems(); ++i)
            if (auto* row = static_cast<FileTreeItem*> (personal->getSubItem (i)); row->name == name)
                return row;
        return nullptr;
    }
};

TEST_P (OpenFoldersAtTheEndOfASession, AreKeptUnlessTheAccountWasDeleted)
{
    const auto& e = GetParam();
    auto google = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    auto discordOfSecond = std::make_shared<ScriptedProvider> (OAuthProvider::discord);
    const auto a = issueTokens (standin, "google", R"({"id":"a-1","email":"a@example.com","name":"A"})");
    // Two folders, Drums and Mixes, exist in A's personal storage before any editor opens.
    upload (a, "Drums/kick.wav");
    upload (a, "Mixes/final.wav");

    // Opened before B signs in: it would take B's session of the process.
    ViewRef editor (makeWindow (google));
    std::unique_ptr<ViewRef> second;
    if (e.anotherUserSignedIn)
    {
        const auto b = issueTokens (standin, "discord", R"({"id":"b-1","email":"b@example.com","username":"b"})");
        second = std::make_unique<ViewRef> (makeWindow (discordOfSecond));
        signIn (**second, *discordOfSecond, b, "b-1");
    }
    // A signs in last in every row, so the process session is A's.
    signIn (*editor, *google, a, "a-1");
    auto& files = filesPageOf (*editor);
    // Waits until both folders appear in the tree.
    ASSERT_TRUE (pumpUntil ([&] { return folderNamed (files, "Drums") != nullptr && folderNamed (files, "Mixes") != nullptr; }));
    // Drums is open by default. The test closes Mixes, so a correct save holds exactly {"Drums"}.
    ASSERT_TRUE (folderNamed (files, "Drums")->isOpen());
    folderNamed (files, "Mixes")->setOpen (false);

    const auto prefs = roots.appData.getChildFile ("folder_prefs.txt");
    // The file is absent before the session ends, so any file found later was written by the
    // ending.
    ASSERT_FALSE (prefs.exists());

    end (*editor, *google, a, e.ending);
    ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*editor); }));

    // The editor closes, as the host closes it: a page that holds nobody
    // writes nothing then.
    editor.releaseNow();

    if (e.foldersKept)
    {
        ASSERT_TRUE (prefs.existsAsFile()) << "the open folders were lost";
        const auto saved = folderprefs::parse (prefs.loadFileAsString().toStdString());
        EXPECT_TRUE (saved.folderStatesSaved);
        // A missing "personal" entry compares as an empty set. The test then fails on the
        // comparison instead of throwing from at().
        EXPECT_EQ (saved.savedOpenFolders.count ("personal") == 1 ? saved.savedOpenFolders.at ("personal") : std::set<std::string>(),
                   std::set<std::string> { "Drums" });
    }
    else
    {
        // After a deletion, no folder_prefs.txt may exist, even once the editor has closed.
        EXPECT_FALSE (prefs.exists()) << "written back after the account's deletion";
    }
}

// Every ending keeps the open folders except account deletion, which writes nothing whether or not
// B is signed in elsewhere.
INSTANTIATE_TEST_SUITE_P (Table, OpenFoldersAtTheEndOfASession, testing::Values (
    SessionEnd { "TheFilesPagesLogout", Ending::filesPageLogout, false, true },
    SessionEnd { "TheAccountPagesLogout", Ending::logout, false, true },
    SessionEnd { "ARefreshRefusedForGood", Ending::refusedForGood, false, true },
    SessionEnd { "ARenewalThatCouldNotReadTheStore", Ending::renewalFailed, false, true },
    SessionEnd { "AnAccountDeletion", Ending::deletion, false, false },
    SessionEnd { "AnAccountDeletionWhileAnotherUserIsSignedIn", Ending::deletion, true, false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace processuserstests
