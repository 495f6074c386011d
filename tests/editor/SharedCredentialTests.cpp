// One credential per provider, shared by every editor of the process over
// one store, against the stand-ins: whatever an editor renews, logs out or
// deletes acts only on its own user's record and process session, and a
// refresh token that rotates is spent once.

#include "SessionTestSupport.h"

#include "AccountView.h"
#include "DragCache.h"
#include "ProcessSession.h"
#include "ProjectListView.h"

#include <gtest/gtest.h>

namespace sharedcredentialtests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
using namespace std::chrono_literals;

class SharedCredential : public StandinSessionTest
{
protected:
    /** User A's Google credential, with an hour left. */
    void storeUserA()
    {
        userA = issueTokens (standin, "google");
        roots.storeCredential (OAuthProvider::google, userA);
    }

    /** B signs in with Google in editor, through a provider whose sign-in
        the test answers with a stand-in user of its own. */
    void signInUserB (LoginDialogJUCE& editor, ScriptedProvider& google)
    {
        userB = issueTokens (standin, "google", R"({"id":"b-1","email":"b@example.com","name":"B"})");
        dynamic_cast<juce::Button*> (childNamed (editor, "googleLoginButton"))->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return google.pending != nullptr; }));
        auto signedInB = signedInAs (userB.accessToken, userB.email);
        signedInB.userId = "b-1";
        signedInB.refreshToken = userB.refreshToken;
        google.answer (signedInB);
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (editor)->isVisible(); }));
    }

    void expectUserBsCredentialAndSessionUntouched()
    {
        const auto stored = roots.store->loadToken (OAuthProvider::google);
        ASSERT_TRUE (stored.has_value()) << "B's credential was deleted";
        EXPECT_EQ (stored->userId, "b-1");
        EXPECT_EQ (stored->accessToken, userB.accessToken);
        EXPECT_EQ (stored->refreshToken, userB.refreshToken);
        EXPECT_TRUE (getProcessSession().isOf ("google", "b-1"));
        EXPECT_EQ (getProcessSession().accessToken, userB.accessToken);
    }

    int tokenRefreshes() { return standin.requestsTo ("/api/auth/token-exchange").size(); }

    TestRoots roots;
    IssuedTokens userA, userB;
};

struct OtherWindow
{
    const char* name;
    bool byLogout;          // else: A's next request is refused (401)
};

void PrintTo (const OtherWindow& w, std::ostream* os) { *os << w.name; }

class AnotherUserInTheOtherWindow : public SharedCredential,
                                    public testing::WithParamInterface<OtherWindow> {};
} // namespace

TEST_P (AnotherUserInTheOtherWindow, LeavesTheirCredentialAndProcessSessionToThem)
{
    // Window 1 shows A. In window 2 (same process, same store) A logs out
    // and B signs in with Google.
    storeUserA();
    ViewRef first (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*first)->isVisible(); }));

    auto googleOfSecond = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    auto providers = getSharedOAuthManagers();
    providers.googleOAuth = googleOfSecond;
    ViewRef second (new LoginDialogJUCE (providers, roots.environment()));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*second)->isVisible(); }));
    accountPageOf (*second).onLogout();
    signInUserB (*second, *googleOfSecond);
    ASSERT_TRUE (getProcessSession().isOf ("google", "b-1"));

    if (GetParam().byLogout)
    {
        accountPageOf (*first).onLogout();
    }
    else
    {
        // The backend refuses A's token, as it does once it expires; B's
        // requests meanwhile go through.
        standin.addFault (R"({"path":"/api/projects/list","count":1,"status":401,"body":{"error":"Unauthorized"},"bodyContains":")"
                          + userA.accessToken + R"("})");
        projectsPageOf (*first).refresh();
        ASSERT_TRUE (pumpUntil ([&] { return showsSignInButtons (*first); })) << "window 1 still shows A";
    }

    testsupport::pumpFor (300ms);
    EXPECT_TRUE (showsSignInButtons (*first));
    EXPECT_EQ (visibleStatus (*first), "");
    EXPECT_EQ (tokenRefreshes(), 0) << "B's refresh token was spent for A";
    expectUserBsCredentialAndSessionUntouched();
    EXPECT_TRUE (tabsOf (*second)->isVisible()) << "B stays signed in";
    EXPECT_TRUE (projectsPageOf (*first).getProjects().empty());
}

INSTANTIATE_TEST_SUITE_P (Table, AnotherUserInTheOtherWindow,
                          testing::Values (OtherWindow { "ARefusedRequest", false }, OtherWindow { "Logout", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (SharedCredential, AnAccountDeletionAnsweredAfterAnotherUserSignedInLeavesThemEverythingAndShowsNothing)
{
    struct Case { const char* name; const char* answer; };
    for (const auto& c : { Case { "deleted", R"("delayMs":1500)" },
                           Case { "failed", R"("delayMs":1500,"status":500,"body":{"error":"boom"})" } })
    {
        SCOPED_TRACE (c.name);
        standin.reset();
        getProcessSession() = {};
        TestRoots caseRoots;
        const auto a = issueTokens (standin, "google");
        caseRoots.storeCredential (OAuthProvider::google, a);

        // A drag cache that survives logout, with one copy in it.
        const auto cacheFolder = caseRoots.appData.getChildFile ("cache");
        cacheFolder.createDirectory();
        cacheFolder.getChildFile ("settings.txt").replaceWithText ("persistOnLogout: true");
        cacheFolder.getChildFile ("copy.wav").replaceWithText ("audio");
        DragCache cache (cacheFolder);
        auto environment = caseRoots.environment();
        environment.dragCacheOverride = &cache;

        auto discord = std::make_shared<ScriptedProvider> (OAuthProvider::discord);
        auto providers = getSharedOAuthManagers();
        providers.discordOAuth = discord;
        ViewRef editor (new LoginDialogJUCE (providers, environment));
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));

        // A asks for the deletion, then logs out while it runs.
        standin.addFault (std::string (R"({"path":"/api/user/delete",)") + c.answer + "}");
        auto& dialogs = *caseRoots.dialogs;
        accountPageOf (*editor).confirmDeleteAccount();
        dialogs.answerLast (1);
        dialogs.typed = { { "confirmText", "DELETE" } };
        dialogs.answerLast (1);
        ASSERT_TRUE (pumpUntil ([&] { return ! standin.requestsTo ("/api/user/delete").isEmpty(); }));
        accountPageOf (*editor).onLogout();

        // B signs in with Discord before the answer comes.
        const auto b = issueTokens (standin, "discord", R"({"id":"b-1","email":"b@example.com","username":"b"})");
        dynamic_cast<juce::Button*> (childNamed (*editor, "discordLoginButton"))->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return discord->pending != nullptr; }));
        auto signedInB = signedInAs (b.accessToken, b.email);
        signedInB.userId = "b-1";
        signedInB.refreshToken = b.refreshToken;
        discord->answer (signedInB);
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
        const auto boxesBefore = dialogs.shown.size();

        LogReader log;
        ASSERT_TRUE (pumpUntil ([&] { return ! standin.requestsTo ("/api/user/delete")[0]["status"].isVoid(); }, 10s));
        testsupport::pumpFor (400ms);
        if (std::string (c.name) == "deleted")
        {
            // A logged out, which removed their record.
            EXPECT_TRUE (log.contains ("Account deleted while another user is signed in in this process: no stored credential of the account to remove"));
        }

        EXPECT_TRUE (tabsOf (*editor)->isVisible()) << "B stays signed in";
        EXPECT_EQ (dialogs.shown.size(), boxesBefore) << "B was shown a box about A's account";
        const auto stored = caseRoots.store->loadToken (OAuthProvider::discord);
        ASSERT_TRUE (stored.has_value()) << "B's credential was deleted";
        EXPECT_EQ (stored->accessToken, b.accessToken);
        EXPECT_TRUE (getProcessSession().isOf ("discord", "b-1"));
        EXPECT_TRUE (caseRoots.appData.isDirectory());
        EXPECT_TRUE (caseRoots.logFile.existsAsFile());
        EXPECT_TRUE (cacheFolder.getChildFile ("copy.wav").existsAsFile()) << "the drag cache was emptied";
    }
}

//==============================================================================
TEST_F (SharedCredential, TwoEditorsRestoringTogetherSpendTheRotatingRefreshTokenOnce)
{
    const auto tokens = issueTokens (standin, "google");
    roots.storeCredential (OAuthProvider::google, tokens, -60);
    standin.addFault (R"({"path":"/api/auth/token-exchange","count":1,"delayMs":800})");

    // A host that reopens a project with two editors open.
    ViewRef first (makeEditor (roots));
    ViewRef second (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*first)->isVisible() && tabsOf (*second)->isVisible(); }, 15s));

    EXPECT_EQ (tokenRefreshes(), 1);
    const auto stored = roots.store->loadToken (OAuthProvider::google);
    ASSERT_TRUE (stored.has_value()) << "the second refresh's refusal deleted the first's tokens";
    EXPECT_NE (stored->refreshToken, tokens.refreshToken) << "the rotated refresh token was kept";
    EXPECT_NE (stored->accessToken, tokens.accessToken);
    EXPECT_EQ (getProcessSession().accessToken, stored->accessToken);
}

//==============================================================================
// A new editor whose restore finds no session of its own: nobody else's
// record stands in for it.

struct NoOwnRecord
{
    const char* name;
    bool expiredProcessSessionOfA;      // A's process session, its token run out
    const char* googleRecordUser;       // nullptr: none; "": a record that names nobody
    bool googleRecordDeleted;
};

void PrintTo (const NoOwnRecord& n, std::ostream* os) { *os << n.name; }

class RestoreWithoutItsOwnRecord : public SharedCredential,
                                   public testing::WithParamInterface<NoOwnRecord> {};

TEST_P (RestoreWithoutItsOwnRecord, ShowsTheSignInScreenAndAdoptsNoOtherRecord)
{
    const auto& n = GetParam();
    const auto a = issueTokens (standin, "google");
    if (n.expiredProcessSessionOfA)
        getProcessSession() = { "google", a.accessToken, "stored-user", a.email, true,
                                juce::Time::currentTimeMillis() / 1000 - 10 };

    // Another process saved a Google record since, and C's Discord record is
    // there too: every token is one the stand-in accepts.
    if (n.googleRecordUser != nullptr)
    {
        roots.storeCredential (OAuthProvider::google, issueTokens (standin, "google", R"({"id":"b-1","email":"b@example.com"})"));
        roots.store->records[OAuthProvider::google].userId = n.googleRecordUser;
    }
    const auto c = issueTokens (standin, "discord", R"({"id":"c-1","email":"c@example.com","username":"c"})");
    roots.storeCredential (OAuthProvider::discord, c);
    const auto processSessionBefore = getProcessSession();

    ViewRef editor (makeEditor (roots));
    testsupport::pumpFor (300ms);

    EXPECT_TRUE (showsSignInButtons (*editor));
    EXPECT_FALSE (tabsOf (*editor)->isVisible());
    EXPECT_TRUE (standin.requestsTo ("/api/user/initialize").isEmpty()) << "a session started with another user's token";
    EXPECT_EQ (tokenRefreshes(), 0);
    EXPECT_EQ (getProcessSession().userId, processSessionBefore.userId);
    EXPECT_EQ (getProcessSession().accessToken, processSessionBefore.accessToken);
    EXPECT_EQ (roots.store->records.count (OAuthProvider::google), n.googleRecordUser != nullptr && ! n.googleRecordDeleted ? 1u : 0u);
    EXPECT_EQ (roots.store->records.count (OAuthProvider::discord), 1u);
}

INSTANTIATE_TEST_SUITE_P (Table, RestoreWithoutItsOwnRecord, testing::Values (
    NoOwnRecord { "ARecordWithoutAUserIsDeleted", false, "", true },
    NoOwnRecord { "AnExpiredProcessSessionLeavesAnotherUsersRecord", true, "b-1", false },
    NoOwnRecord { "AnExpiredProcessSessionWhoseRecordIsGone", true, nullptr, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SharedCredential, AGitHubSessionStaysItsUsersInTheNextEditorOfTheProcess)
{
    // A signed in with GitHub, whose tokens do not expire: the record holds
    // the time it was saved as its expiry.
    const auto a = issueTokens (standin, "github");
    roots.storeCredential (OAuthProvider::github, a, 0);
    ViewRef first (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*first)->isVisible(); }));
    ASSERT_TRUE (getProcessSession().isOf ("github", "stored-user"));

    // Another host process signs B in, with Google (which the restore tries
    // first of all stored records) and then with GitHub: A's record is B's now.
    storeUserA();
    roots.store->records[OAuthProvider::google].userId = "b-1";
    roots.storeCredential (OAuthProvider::github, issueTokens (standin, "github", R"({"id":"b-1","login":"b"})"), 0);
    roots.store->records[OAuthProvider::github].userId = "b-1";

    // A's second editor in this process opens as A, from the process session.
    ViewRef second (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*second)->isVisible() || showsSignInButtons (*second); }));

    EXPECT_TRUE (tabsOf (*second)->isVisible()) << "A's session in this process was taken for expired";
    EXPECT_TRUE (getProcessSession().isOf ("github", "stored-user")) << "the second editor opened in another account";
    EXPECT_EQ (getProcessSession().accessToken, a.accessToken);
    const auto initialisations = standin.requestsTo ("/api/user/initialize");
    ASSERT_EQ (initialisations.size(), 2);
    EXPECT_EQ (juce::JSON::parse (initialisations[1]["body"].toString())["oauthToken"].toString(), juce::String (a.accessToken));
    EXPECT_EQ (roots.store->records[OAuthProvider::google].userId, "b-1");
    EXPECT_EQ (roots.store->records[OAuthProvider::github].userId, "b-1");
}
} // namespace sharedcredentialtests
