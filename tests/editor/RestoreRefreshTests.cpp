// The refresh a restored session runs, with the process's own Google provider
// against the stand-in token proxy answering late: it keeps the message
// thread free, a failure that may pass is retried and keeps the credential,
// and an editor closed while its refresh runs is never touched, while the
// tokens the provider answered are kept for the next editor.

#include "SessionTestSupport.h"

#include "ProcessSession.h"
#include "TickGaps.h"

#include <gtest/gtest.h>

namespace restorerefreshtests
{
using namespace editortest;
using namespace sessiontest;

namespace
{
using namespace std::chrono_literals;

constexpr int proxyDelayMs = 1200;

class RestoreRefreshAtTheProxy : public StandinSessionTest
{
protected:
    /** An expired Google credential whose refresh token the stand-in knows. */
    IssuedTokens storeExpiredGoogleCredential()
    {
        auto tokens = issueTokens (standin, "google");
        roots.storeCredential (OAuthProvider::google, tokens, -60);
        return tokens;
    }

    std::optional<StoredToken> stored() { return roots.store->loadToken (OAuthProvider::google); }

    TestRoots roots;
};
} // namespace

TEST_F (RestoreRefreshAtTheProxy, AFailureForNowIsRetriedOffTheMessageThreadAndKeepsTheCredential)
{
    const auto tokens = storeExpiredGoogleCredential();
    // A gateway's answer: no "error", no token.
    standin.addFault (R"({"path":"/api/auth/token-exchange","count":3,"delayMs":)" + std::to_string (proxyDelayMs)
                      + R"(,"status":503,"body":{"message":"Service Unavailable"}})");

    LogReader log;
    ViewRef editor (makeEditor (roots));
    editor->setRefreshRetryDelayForTesting (20);
    testsupport::TickGaps ticks;

    ASSERT_TRUE (pumpUntil ([&] { return log.contains ("Max retries exhausted, showing login screen"); }, 30s));
    EXPECT_LT (ticks.getLongest(), std::chrono::milliseconds (proxyDelayMs / 2)) << "the message thread waited for the proxy";
    EXPECT_EQ (standin.requestsTo ("/api/auth/token-exchange").size(), 3);
    EXPECT_EQ (log.count ("Token refresh successful!"), 0);

    const auto kept = stored();
    ASSERT_TRUE (kept.has_value()) << "a failure for now deleted the credential";
    EXPECT_EQ (kept->accessToken, tokens.accessToken);
    EXPECT_EQ (kept->refreshToken, tokens.refreshToken);
    EXPECT_TRUE (showsSignInButtons (*editor));
    EXPECT_EQ (visibleStatus (*editor), "Your sign-in could not be renewed. It is kept and tried again next time, or you can sign in now.");
    EXPECT_EQ (log.count ("Token refresh failed: Missing access token in response"), 3) << "the detail left the log";
    EXPECT_FALSE (getProcessSession().valid);
}

TEST_F (RestoreRefreshAtTheProxy, AnEditorClosedWhileItsRefreshRunsIsNeverTouchedAndItsAnswerIsKept)
{
    const auto tokens = storeExpiredGoogleCredential();
    standin.addFault (R"({"path":"/api/auth/token-exchange","count":1,"delayMs":)" + std::to_string (proxyDelayMs) + "}");

    LogReader log;
    ViewRef editor (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return log.contains ("Refreshing access token (via backend proxy)"); }));
    editor.releaseNow();

    // The proxy answers the refresh on the request thread, and rotates the
    // refresh token: the answer is the user's only working credential now.
    ASSERT_TRUE (pumpUntil ([&] { return stored().has_value() && stored()->accessToken != tokens.accessToken; }, 10s));
    testsupport::pumpFor (300ms);

    EXPECT_NE (stored()->refreshToken, tokens.refreshToken);
    EXPECT_EQ (log.count ("Token refresh successful!"), 0) << "the closed editor was touched";
    EXPECT_EQ (log.count ("Switching to file manager view"), 0);
    EXPECT_FALSE (getProcessSession().valid);

    // The next editor starts with the saved token, without a refresh.
    ViewRef next (makeEditor (roots));
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*next)->isVisible(); }));
    EXPECT_EQ (standin.requestsTo ("/api/auth/token-exchange").size(), 1);
    EXPECT_EQ (getProcessSession().accessToken, stored()->accessToken);
}

//==============================================================================
// Discord's refresh reads the user again. Its refresh tokens rotate: the one
// the refresh spent is refused from then on.
TEST_F (RestoreRefreshAtTheProxy, ADiscordRefreshWhoseUserStepFailsKeepsItsRotatedTokens)
{
    const auto tokens = issueTokens (standin, "discord");
    roots.storeCredential (OAuthProvider::discord, tokens, -60);
    standin.addFault (R"({"path":"/discord/api/users/@me","count":1,"status":503,"body":{"message":"Service Unavailable"}})");

    ViewRef editor (makeEditor (roots));
    editor->setRefreshRetryDelayForTesting (20);
    ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible() || showsSignInButtons (*editor); }, 15s));

    EXPECT_TRUE (tabsOf (*editor)->isVisible()) << "signed out: " << visibleStatus (*editor);
    EXPECT_EQ (standin.requestsTo ("/discord/api/oauth2/token").size(), 1) << "the spent refresh token was sent again";

    const auto kept = roots.store->loadToken (OAuthProvider::discord);
    ASSERT_TRUE (kept.has_value()) << "the credential was lost";
    EXPECT_NE (kept->refreshToken, tokens.refreshToken) << "the rotated refresh token was dropped";
    EXPECT_NE (kept->accessToken, tokens.accessToken);
    EXPECT_EQ (kept->userId, "stored-user") << "the user is the record's";
    EXPECT_EQ (kept->email, tokens.email);
    EXPECT_TRUE (getProcessSession().isOf ("discord", "stored-user"));
    EXPECT_EQ (getProcessSession().accessToken, kept->accessToken);
}
} // namespace restorerefreshtests
