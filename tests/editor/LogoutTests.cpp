// Logout from the pages and the local clean-up after an account deletion,
// against the stand-in backend and under temporary roots.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "DragCache.h"
#include "FileManagerView.h"
#include "ProcessSession.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

using namespace editortest;
using namespace sessiontest;

namespace
{
class Logout : public StandinSessionTest
{
protected:
    AccountView& accountPage (LoginDialogJUCE& editor)
    {
        return *dynamic_cast<AccountView*> (tabsOf (editor)->getTabContentComponent (2));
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
    session.userId = "discord-user";
    session.email = discord.email;
    session.valid = true;

    LogReader log;
    {
        ViewRef editor (makeEditor (roots));
        auto* tabs = tabsOf (*editor);
        ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
        ASSERT_TRUE (roots.appData.getChildFile ("login_state.txt").existsAsFile());

        accountPage (*editor).onLogout();

        EXPECT_TRUE (showsSignInButtons (*editor));
        EXPECT_FALSE (tabs->isVisible());
        EXPECT_TRUE (editor->isTimerRunning());
        EXPECT_FALSE (getProcessSession().valid);
        EXPECT_TRUE (getProcessSession().accessToken.empty());
        EXPECT_FALSE (roots.store->loadToken (OAuthProvider::discord).has_value());
        EXPECT_TRUE (roots.store->loadToken (OAuthProvider::google).has_value());
        EXPECT_FALSE (roots.appData.getChildFile ("login_state.txt").exists());
        EXPECT_TRUE (log.containsInOrder ({ "Logout triggered", "Process session cleared",
                                            "Cleared Keychain token for provider: discord",
                                            "Logout complete - showing login screen" }));
    }

    // The next editor falls back to the Google credential.
    ViewRef next (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*next)->isVisible(); }));
    EXPECT_EQ (getProcessSession().provider, "google");
}

TEST_F (Logout, AccountDeletionLeavesNothingBehindUnderTheRoots)
{
    for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                 OAuthProvider::discord, OAuthProvider::microsoft })
        roots.storeCredential (provider, issueTokens (standin, TokenStorage::providerToString (provider)));

    // A drag cache that survives logout, with one copy in it.
    const auto cacheFolder = roots.appData.getChildFile ("cache");
    cacheFolder.createDirectory();
    cacheFolder.getChildFile ("settings.txt").replaceWithText ("persistOnLogout: true");
    cacheFolder.getChildFile ("copy.wav").replaceWithText ("audio");
    DragCache cache (cacheFolder);
    ASSERT_TRUE (cache.getPersistOnLogout());

    auto environment = roots.environment();
    environment.dragCacheOverride = &cache;

    LogReader log;
    ViewRef editor (new LoginDialogJUCE (getSharedOAuthManagers(), environment));
    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));

    accountPage (*editor).onAccountDeleted();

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
                                        "Logout complete - showing login screen" }));
}

TEST_F (Logout, TheNextUsersDropsWaitForTheirOwnPagesAndNothingOfThePreviousUserStays)
{
    // User A restores from the stored Google credential; user B then signs in
    // with Discord in the same editor.
    const auto userA = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, userA);
    const auto userB = issueTokens (standin, "discord", R"({"id":"b-1","email":"b@example.com","username":"b"})");
    auto discord = std::make_shared<ScriptedProvider> (OAuthProvider::discord);

    auto providers = getSharedOAuthManagers();
    providers.discordOAuth = discord;
    ViewRef editor (new LoginDialogJUCE (providers, roots.environment()));
    auto* tabs = tabsOf (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    auto* files = dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0));
    ASSERT_EQ (files->getSignedInText(), juce::String ("Signed in: " + userA.email));

    // Logout from the Account page, not the Files page's own button.
    accountPage (*editor).onLogout();
    EXPECT_EQ (files->getSignedInText(), "Not signed in") << "the previous user's credentials left the Files page";

    const auto dropped = roots.temp.root.getChildFile ("dropped while connecting.wav");
    ASSERT_TRUE (dropped.replaceWithText ("audio"));
    const juce::StringArray drop { dropped.getFullPathName() };

    standin.addFault (R"({"path":"/api/user/initialize","count":1,"delayMs":2000})");
    dynamic_cast<juce::Button*> (childNamed (*editor, "discordLoginButton"))->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return discord->pending != nullptr; }));
    auto signedInB = signedInAs (userB.accessToken, userB.email);
    signedInB.userId = "b-1";
    discord->answer (signedInB);

    ASSERT_TRUE (pumpUntil ([&] { return visibleStatus (*editor).startsWith ("Connecting to server..."); }));
    EXPECT_FALSE (editor->isInterestedInFileDrag (drop)) << "no drop before the pages hold the new user";
    editor->filesDropped (drop, 0, 0);

    ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));
    EXPECT_EQ (files->getSignedInText(), juce::String ("Signed in: " + userB.email));
    EXPECT_TRUE (editor->isInterestedInFileDrag (drop));

    testsupport::pumpFor (std::chrono::milliseconds (500));
    for (const auto& request : standin.requestsTo ("/api/storage/sas"))
        EXPECT_FALSE (request["body"].toString().contains ("dropped while connecting")) << "the early drop uploaded nothing";
}
