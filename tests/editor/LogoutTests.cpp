// Logout from the pages and the local clean-up after an account deletion,
// against the stand-in backend and under temporary roots.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "DragCache.h"
#include "FileManagerView.h"
#include "ProcessSession.h"
#include "ProjectListView.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

namespace logouttests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
// Each test gets fresh temporary roots of its own through the roots member.
class Logout : public StandinSessionTest
{
protected:
    AccountView& accountPage (LoginDialogJUCE& editor)
    {
        // The Account page is the third tab, at index 2, after Files and Projects.
        return *dynamic_cast<AccountView*> (tabsOf (editor)->getTabContentComponent (2));
    }

    /** What an account deletion must remove: a credential of each provider
        under into, and a drag cache in its folder that survives logout, with
        one copy in it. */
    std::unique_ptr<DragCache> keepAnAccountIn (TestRoots& into)
    {
        // One credential per provider, all four, so that a deletion has every kind of record to
        // remove.
        for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                     OAuthProvider::discord, OAuthProvider::microsoft })
            into.storeCredential (provider, issueTokens (standin, TokenStorage::providerToString (provider)));

        const auto cacheFolder = into.appData.getChildFile ("cache");
        cacheFolder.createDirectory();
        // With persistOnLogout true the cache would survive a plain logout; the deletion test
        // asserts that the DragCache read this setting.
        cacheFolder.getChildFile ("settings.txt").replaceWithText ("persistOnLogout: true");
        cacheFolder.getChildFile ("copy.wav").replaceWithText ("audio");
        return std::make_unique<DragCache> (cacheFolder);
    }

    TestRoots roots;
};
} // namespace

TEST_F (Logout, DeletesOnlyTheSessionProvidersCredentialAndReturnsToTheSignInScreen)
{
    // A Discord session in this process after an earlier Google sign-in.
    roots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));
    const auto discord = issueTokens (standin, "discord");
    roots.storeCredential (OAuthProvider::discord, discord);
    auto& session = getProcessSession();
    session.provider = "discord";
    session.accessToken = discord.accessToken;
    session.userId = "stored-user";     // the stored record's user
    session.email = discord.email;
    session.valid = true;

    LogReader log;
    {
        ViewRef editor (makeEditor (roots));
        auto* tabs = tabsOf (*editor);
        // The tabs becoming visible shows that the session was restored.
        ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
        // This file exists while someone is signed in; logout must remove it.
        ASSERT_TRUE (roots.appData.getChildFile ("login_state.txt").existsAsFile());

        // onLogout acts synchronously: every check below runs without pumping the message loop.
        accountPage (*editor).onLogout();

        EXPECT_TRUE (showsSignInButtons (*editor));
        EXPECT_FALSE (tabs->isVisible());
        EXPECT_TRUE (editor->isTimerRunning());
        EXPECT_FALSE (getProcessSession().valid);
        EXPECT_TRUE (getProcessSession().accessToken.empty());
        // Only the session's own provider record is removed; the earlier Google credential stays.
        EXPECT_FALSE (roots.store->loadToken (OAuthProvider::discord).has_value());
        EXPECT_TRUE (roots.store->loadToken (OAuthProvider::google).has_value());
        EXPECT_FALSE (roots.appData.getChildFile ("login_state.txt").exists());
        EXPECT_TRUE (log.containsInOrder ({ "Logout triggered", "Process session cleared",
                                            "Cleared Keychain token for provider: discord",
                                            "Logout complete - showing login screen" }));
    }

    // The next editor falls back to the Google credential.
    ViewRef next (makeEditor (roots));
    // The ended session leaves only the Google record in the store, so the new editor restores
    // from that one.
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*next)->isVisible(); }));
    EXPECT_EQ (getProcessSession().provider, "google");
}

TEST_F (Logout, WhoseStoreRefusesToRemoveTheSignInTellsTheUser)
{
    roots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));
    ViewRef editor (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));

    // Set only after the editor is signed in, so the restore itself is unaffected by the failing
    // store.
    roots.store->failing.deletes = -1;
    LogReader log;
    accountPage (*editor).onLogout();

    EXPECT_TRUE (showsSignInButtons (*editor));
    EXPECT_FALSE (getProcessSession().valid);
    EXPECT_EQ (visibleStatus (*editor), "Signed out, but your sign-in could not be removed from this computer.");
    // The store is asked twice, and the credential stays in it.
    EXPECT_EQ (roots.store->deletes, 2) << "tried once more";
    EXPECT_TRUE (roots.store->loadToken (OAuthProvider::google).has_value());
    EXPECT_TRUE (log.contains ("[ERROR] Could not remove the Keychain token for provider: google"));
    EXPECT_FALSE (log.contains ("Kept Keychain token"));
}

TEST_F (Logout, AccountDeletionLeavesNothingBehindUnderTheRoots)
{
    const auto kept = keepAnAccountIn (roots);
    // kept is declared before the editor, so the cache outlives the editor that holds its address.
    auto& cache = *kept;
    ASSERT_TRUE (cache.getPersistOnLogout());

    auto environment = roots.environment();
    // Makes the editor use this cache in place of its own.
    environment.dragCacheOverride = &cache;

    LogReader log;
    ViewRef editor (new LoginDialogJUCE (getSharedOAuthManagers(), environment));
    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));

    accountPage (*editor).onAccountDeleted();

    // The account deletion removes the app data folder and the log file, empties the store and
    // clears the cache even though persistOnLogout is set, and then runs the ordinary logout.
    EXPECT_FALSE (roots.appData.exists());
    EXPECT_FALSE (roots.logFile.exists());
    EXPECT_TRUE (roots.store->records.empty());
    EXPECT_EQ (cache.getEntryCount(), 0);
    EXPECT_TRUE (showsSignInButtons (*editor));
    EXPECT_FALSE (getProcessSession().valid);
    EXPECT_TRUE (log.containsInOrder ({ "Account deletion \xe2\x80\x94 performing full local cleanup",
                                        "DragCache: cleared all entries",
                                        "DragCache: force-cleared on account deletion",
                                        "Deleted app data directory: " + roots.appData.getFullPathName().toStdString(),
                                        "Deleted log file",
                                        "Logout triggered",
                                        "No Keychain token left to clear for provider: google",
                                        "Logout complete - showing login screen" }));
    // The logout after the deletion must report the Google record as gone, not as kept.
    EXPECT_FALSE (log.contains ("Kept Keychain token")) << "a record just deleted was reported kept";
}

TEST_F (Logout, TheNextUsersDropsWaitForTheirOwnPagesAndNothingOfThePreviousUserStays)
{
    // User A restores from the stored Google credential; user B then signs in
    // with Discord in the same editor.
    const auto userA = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, userA);
    const NextDiscordUser b (standin);
    const auto& userB = b.tokens;

    ViewRef editor (b.makeEditor (roots));
    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    auto* files = dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0));
    // After the restore, the Files page shows user A's address.
    ASSERT_EQ (files->getSignedInText(), juce::String ("Signed in: " + userA.email));

    // Logout from the Account page, not the Files page's own button.
    accountPage (*editor).onLogout();
    // Logging out from the Account page must also clear the Files page.
    EXPECT_EQ (files->getSignedInText(), "Not signed in") << "the previous user's credentials left the Files page";

    const auto dropped = roots.temp.root.getChildFile ("dropped while connecting.wav");
    ASSERT_TRUE (dropped.replaceWithText ("audio"));
    const juce::StringArray drop { dropped.getFullPathName() };

    // The first user initialisation is answered only after 2000 ms, which keeps the editor in
    // "Connecting to server..." long enough to try a drop.
    standin.addFault (R"({"path":"/api/user/initialize","count":1,"delayMs":2000})");
    b.signIn (*editor);

    ASSERT_TRUE (pumpUntil ([&] { return visibleStatus (*editor).startsWith ("Connecting to server..."); }));
    EXPECT_FALSE (editor->isInterestedInFileDrag (drop)) << "no drop before the pages hold the new user";
    // Delivered directly although the drop was refused, to show that a drop made during connecting
    // is never uploaded later.
    editor->filesDropped (drop, 0, 0);

    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    EXPECT_EQ (files->getSignedInText(), juce::String ("Signed in: " + userB.email));
    EXPECT_TRUE (editor->isInterestedInFileDrag (drop));

    // Gives any upload half a second to send its storage request before the requests are scanned.
    testsupport::pumpFor (std::chrono::milliseconds (500));
    for (const auto& request : standin.requestsTo ("/api/storage/sas"))
        EXPECT_FALSE (request["body"].toString().contains ("dropped while connecting")) << "the early drop uploaded nothing";
}

TEST_F (Logout, EmptiesTheProjectsAndAccountPages)
{
    standin.configure (R"({"tier":"pro"})");
    const auto user = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, user);
    createProject (standin, user, "Band");
    // A second account, with a fixed id and address, owns a project and invites the user into it,
    // so the user has one invitation.
    const auto owner = issueTokens (standin, "google", R"({"id":"owner-1","email":"owner@example.test"})");
    invite (standin, owner, createProject (standin, owner, "Theirs"), user.email);

    ViewRef editor (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
    auto& projects = projectsPageOf (*editor);
    auto& account = accountPageOf (*editor);
    // Waits until the user's own project and the one invitation have both arrived.
    ASSERT_TRUE (pumpUntil ([&] { return projects.getProjects().size() == 1 && projects.getInvitations().size() == 1; }));
    ASSERT_EQ (account.getUserLine(), juce::String (user.email + " (Google)"));
    ASSERT_TRUE (projects.getStorageText().isNotEmpty());

    account.onLogout();

    // After logout the Projects page holds no user, project or invitation; it shows its empty
    // notice and no storage text.
    EXPECT_EQ (projects.getSignedInUser(), nullptr);
    EXPECT_TRUE (projects.getProjects().empty());
    EXPECT_TRUE (projects.isShowingEmptyNotice());
    EXPECT_TRUE (projects.getInvitations().empty());
    EXPECT_FALSE (projects.getInvitationsList().isVisible());
    EXPECT_EQ (projects.getStorageText(), "");

    // Every line of the Account page is blank after logout.
    for (const auto& line : { account.getUserLine(), account.getIdLine(), account.getPlanLine(), account.getStorageLine(),
                              account.getRegionLine(), account.getInvitationsLine() })
        EXPECT_EQ (line, "");
}

TEST_F (Logout, ALateAnswerForTheUserBeforeNeverReachesTheNextUsersProjectsPage)
{
    // User A restores with one pending invitation; after A's logout, user B
    // signs in with Discord and has an invitation of their own.
    standin.configure (R"({"tier":"pro"})");
    const auto userA = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, userA);
    const NextDiscordUser b (standin);
    const auto& userB = b.tokens;
    const auto owner = issueTokens (standin, "google", R"({"id":"owner-1","email":"owner@example.test"})");
    invite (standin, owner, createProject (standin, owner, "For A"), userA.email);
    invite (standin, owner, createProject (standin, owner, "For B"), userB.email);

    // The editor's fetch of A's invitations answers only once B's pages show.
    standin.addFault (R"({"path":"/api/projects/invitations","count":1,"delayMs":3000})");

    ViewRef editor (b.makeEditor (roots));
    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    auto& projects = projectsPageOf (*editor);
    accountPageOf (*editor).onLogout();
    b.signIn (*editor);

    const auto invitationNames = [&]
    {
        std::vector<std::string> names;
        for (const auto& invitation : projects.getInvitations())
            names.push_back (invitation.projectName);
        return names;
    };
    // B's pages are filled once B's own invitation is the only one listed.
    ASSERT_TRUE (pumpUntil ([&] { return invitationNames() == std::vector<std::string> { "For B" }; }));

    // A's answer leaves the stand-in; a request sent after that, through the
    // same client and the same two turns of the loop, comes back after it.
    const auto answeredA = [&]
    {
        const auto sent = standin.requestsTo ("/api/projects/invitations");
        // A's request is the first one recorded, and a status on it means the answer has been
        // sent.
        return ! sent.isEmpty() && ! sent[0]["status"].isVoid();
    };
    ASSERT_TRUE (pumpUntil (answeredA));
    BackendClient::ProjectSummary unknown;
    unknown.id = "no-such-project";
    unknown.name = "Nowhere";
    // No project has this id, so the request ends in an "Error" dialog; that dialog appearing
    // marks the point by which A's late answer has been handled too.
    projects.showProjectDetails (unknown);
    ASSERT_TRUE (pumpUntil ([&] { return roots.dialogs->lastTitled ("Error") >= 0; }));

    EXPECT_EQ (invitationNames(), std::vector<std::string> { "For B" }) << "A's invitation never showed on B's page";
}

//==============================================================================
TEST_F (Logout, AnAccountDeletionLeavesNothingBehindWhenTheEditorClosesBeforeItsMessageOrItsAnswer)
{
    // Two closing moments, each run with fresh state: a reset standin, a cleared process session
    // and new roots.
    struct Case { const char* name; bool closedBeforeTheAnswer; };
    for (const auto& c : { Case { "closed while \"Account Deleted\" is open", false },
                           Case { "closed before the deletion's answer", true } })
    {
        SCOPED_TRACE (c.name);
        standin.reset();
        getProcessSession() = {};

        TestRoots caseRoots;
        const auto kept = keepAnAccountIn (caseRoots);
        auto& cache = *kept;

        auto environment = caseRoots.environment();
        environment.dragCacheOverride = &cache;

        if (c.closedBeforeTheAnswer)
            standin.addFault (R"({"path":"/api/user/delete","count":1,"delayMs":1000})");

        ViewRef editor (new LoginDialogJUCE (getSharedOAuthManagers(), environment));
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
        ASSERT_TRUE (getProcessSession().valid);

        auto& dialogs = *caseRoots.dialogs;
        accountPageOf (*editor).confirmDeleteAccount();
        dialogs.answerLast (1);                     // "Delete Everything"
        // Fills the confirmation field before the second dialog is answered.
        dialogs.typed = { { "confirmText", "DELETE" } };
        dialogs.answerLast (1);                     // "Confirm Delete"
        // Waits until the deletion request has been sent, so it is under way when the editor
        // closes.
        ASSERT_TRUE (pumpUntil ([&] { return ! standin.requestsTo ("/api/user/delete").isEmpty(); }));

        if (! c.closedBeforeTheAnswer)
        {
            // In the first case the editor closes only once the "Account Deleted" message is
            // showing.
            ASSERT_TRUE (pumpUntil ([&] { return dialogs.lastTitled ("Account Deleted") >= 0; }));
        }

        editor.releaseNow();

        // The clean-up can finish after the close, so this pumps until it is done; the checks that
        // follow then report each part on its own.
        EXPECT_TRUE (pumpUntil ([&] { return caseRoots.store->records.empty() && ! caseRoots.appData.exists(); }));
        EXPECT_TRUE (caseRoots.store->records.empty());
        EXPECT_FALSE (caseRoots.appData.exists());
        EXPECT_EQ (cache.getEntryCount(), 0);
        EXPECT_FALSE (getProcessSession().valid);
        EXPECT_TRUE (getProcessSession().accessToken.empty());
    }
}
} // namespace logouttests
