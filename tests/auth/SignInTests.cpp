// Whole sign-ins from OAuthManager::authenticate to the OAuthResult against the
// local stand-ins. The browser is a small helper that asks the stand-in's
// authorization page and follows its redirect to the loopback callback, as a
// browser would. These tests use the real callback port 8080.

#include "BackendBaseUrl.h"
#include "BrowserLauncher.h"
#include "GoogleOAuth.h"
#include "LoopbackListener.h"
#include "MessagePump.h"
#include "OAuthManager.h"
#include "ProviderHosts.h"
#include "RawHttp.h"
#include "RefreshedTokens.h"
#include "LogReader.h"
#include "StandInSignIn.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <vector>

namespace signintests
{
namespace
{
using namespace std::chrono_literals;
using rawhttp::RawAnswer;
using authtests::objectOf;
using authtests::Outcome;

/** What the pretend browser saw. */
struct BrowserVisit
{
    // The authorization address the sign-in gave the browser launcher.
    std::string url;
    RawAnswer authorizationPage;
    // Left as an empty RawAnswer, with connected false, when the authorization page sent no
    // Location.
    RawAnswer callbackPage;
};

class SignIn : public authtests::StandInSignIn
{
protected:
    void SetUp() override
    {
        StandInSignIn::SetUp();
        // Every test starts with a browser that goes on to the callback at once; some tests turn
        // this off.
        followRedirects (true);
    }

    /** With follow, the browser goes on to the callback at once; without, it
        only notes the address (follow it later with visit()). It runs on
        the sign-in's own thread for the browser's start, and may still run
        once the test has ended: what it writes to is its own. */
    void followRedirects (bool follow)
    {
        // Captures the shared Seen by value, so a call after the fixture has gone still writes to
        // live memory. The visit runs before the lock is taken, so the HTTP calls never hold the
        // mutex.
        auth::setBrowserLauncherForTesting ([seen = seen, follow] (const std::string& url)
        {
            BrowserVisit v { url, {}, {} };
            if (follow)
                visit (v);
            const std::scoped_lock lock (seen->mutex);
            seen->visits.push_back (std::move (v));
            return true;
        });
    }

    /** The browser's visits once there are count of them, or those there
        are after 20 s. */
    std::vector<BrowserVisit> visitsOnceThereAre (std::size_t count)
    {
        // Pumps the message loop while waiting. It returns a copy taken under the lock, which may
        // hold fewer visits than asked for if the 20 s ran out.
        testsupport::pumpUntil ([&]
        {
            const std::scoped_lock lock (seen->mutex);
            return seen->visits.size() >= count;
        }, 20s);
        const std::scoped_lock lock (seen->mutex);
        return seen->visits;
    }

    // Follows exactly one redirect, from the authorization page to its Location, and no further.
    static void visit (BrowserVisit& v)
    {
        v.authorizationPage = rawhttp::httpGetNoRedirect (v.url);
        const auto location = v.authorizationPage.header ("Location");
        if (! location.empty())
            v.callbackPage = rawhttp::httpGetNoRedirect (location);
    }

private:
    struct Seen
    {
        std::mutex mutex;
        std::vector<BrowserVisit> visits;
    };
    const std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

TEST_F (SignIn, GoogleEndsWithTheProxysTokensAndTheUsersIdentity)
{
    nextUserIs ("ada@example.test", "1001");
    const testsupport::LogReader log;
    GoogleOAuth google;

    const auto result = signIn (google);

    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.email, "ada@example.test");
    EXPECT_EQ (result.userId, "1001");
    // rfind at position 0 returns 0 only when the token starts with "ya29.".
    EXPECT_EQ (result.accessToken.rfind ("ya29.", 0), 0u);
    EXPECT_FALSE (result.refreshToken.empty());
    EXPECT_FALSE (result.idToken.empty());
    EXPECT_EQ (result.expiresIn, 3600);

    const auto visits = visitsOnceThereAre (1);
    ASSERT_EQ (visits.size(), 1u);
    EXPECT_EQ (visits[0].authorizationPage.status, 302);
    EXPECT_EQ (visits[0].callbackPage.status, 200);
    EXPECT_NE (visits[0].callbackPage.body.find ("Sign-in complete"), std::string::npos);

    // The exchange named the redirect the authorization request carried.
    const auto exchanges = standIn.requestsTo ("/api/auth/token-exchange");
    ASSERT_EQ (exchanges.size(), 1u);
    const auto body = juce::JSON::parse (juce::String (exchanges[0].body));
    EXPECT_EQ (body["redirect_uri"].toString(), "http://127.0.0.1:8080/callback");
    EXPECT_EQ (body["grant_type"].toString(), "authorization_code");
    const auto code = body["code"].toString().toStdString();
    const auto verifier = body["code_verifier"].toString().toStdString();
    ASSERT_FALSE (code.empty());

    // Nothing secret reached the log.
    const auto stateStart = visits[0].url.find ("&state=") + 7;
    const auto state = visits[0].url.substr (stateStart, visits[0].url.find ('&', stateStart) - stateStart);
    // The code is checked both raw and URL-escaped, because the log could hold either form.
    for (const auto& secret : { code, juce::URL::addEscapeChars (code, true).toStdString(), verifier, state,
                                result.accessToken, result.refreshToken, result.idToken })
    {
        ASSERT_FALSE (secret.empty());
        EXPECT_FALSE (log.contains (secret)) << "the log holds a secret";
    }
}

TEST_F (SignIn, DeniedConsentEndsAsCancelledWithTheCancelledPage)
{
    // The server's authorization page then redirects with a denial instead of a code.
    standIn.configure (objectOf ({ { "denyConsent", true } }));
    GoogleOAuth google;

    const auto result = signIn (google);

    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, "Authentication canceled by user.");
    EXPECT_TRUE (result.accessToken.empty());
    const auto visits = visitsOnceThereAre (1);
    ASSERT_EQ (visits.size(), 1u);
    EXPECT_NE (visits[0].callbackPage.body.find ("Authentication canceled"), std::string::npos);
}

TEST_F (SignIn, ASecondSignInTurnsTheFirstTabAwayAndOnlyItsOwnCallbackRuns)
{
    // Both browsers only note their addresses, so the test can choose when each callback arrives.
    followRedirects (false);
    GoogleOAuth google;

    Outcome first, second;
    google.authenticate (first.callback());
    ASSERT_EQ (visitsOnceThereAre (1).size(), 1u) << "the first browser started";
    google.authenticate (second.callback());
    auto visits = visitsOnceThereAre (2);
    ASSERT_EQ (visits.size(), 2u);

    visit (visits[0]);
    // The second authenticate replaced the first's state, so the first tab's callback gets a 400.
    EXPECT_EQ (visits[0].callbackPage.status, 400) << "the first sign-in's state is stale";
    visit (visits[1]);
    EXPECT_EQ (visits[1].callbackPage.status, 200);

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return second.calls > 0; }, 20s));
    EXPECT_TRUE (second.result.success) << second.result.errorMessage;
    // Leaves time for any late callback of the first sign-in before checking that it never ran.
    testsupport::pumpFor (300ms);
    EXPECT_EQ (first.calls, 0);
    EXPECT_EQ (second.calls, 1);
}

TEST_F (SignIn, RefreshGivesNewTokensThatTheMergeCompletesFromTheStoredRecord)
{
    GoogleOAuth google;
    const auto signedIn = signIn (google);
    ASSERT_TRUE (signedIn.success) << signedIn.errorMessage;

    StoredToken stored;
    stored.userId = signedIn.userId;
    stored.email = signedIn.email;
    stored.accessToken = signedIn.accessToken;
    stored.refreshToken = signedIn.refreshToken;

    // The sign-in's own refresh token is used, so the server rotates it.
    const auto refreshed = refresh (google, stored.refreshToken);
    ASSERT_TRUE (refreshed.success) << refreshed.errorMessage;
    EXPECT_NE (refreshed.accessToken, stored.accessToken);
    EXPECT_TRUE (refreshed.userId.empty()) << "a refresh answer names no user";

    const auto merged = auth::mergeRefreshedTokens (stored, refreshed);
    EXPECT_EQ (merged.accessToken, refreshed.accessToken);
    EXPECT_EQ (merged.refreshToken, refreshed.refreshToken) << "the rotated refresh token wins";
    EXPECT_EQ (merged.userId, stored.userId);
    EXPECT_EQ (merged.email, stored.email);

    // The rotated-out refresh token is refused with the proxy's description.
    const auto reused = refresh (google, stored.refreshToken);
    EXPECT_FALSE (reused.success);
    EXPECT_EQ (reused.errorMessage, "The refresh token is not valid");
}

TEST_F (SignIn, AStalledTokenProxyEndsInTheTimeOutFailure)
{
    // Holds the next exchange request for 20 s. The window of 8 to 16 s shows that the client's
    // time-out ended the call, not the server's answer.
    standIn.delayNext ("/api/auth/token-exchange", 20000, 1);
    GoogleOAuth google;

    const auto started = std::chrono::steady_clock::now();
    const auto result = refresh (google, "any");
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, "Token refresh failed: HTTP POST failed");
    EXPECT_GE (took, 8s);
    EXPECT_LT (took, 16s) << "the 10 s time-out ended it, not the server";
}

TEST_F (SignIn, APortTakenByAnotherProgramFailsTheSignInWithAReadableMessage)
{
    platform::ListenError error {};
    // Holds port 8080 for the whole test, so the sign-in's own listener cannot bind it.
    const auto taker = platform::LoopbackListener::open (8080, error);
    ASSERT_NE (taker, nullptr) << "port 8080 is not free for this test";
    followRedirects (false);   // the other program would never answer the browser

    GoogleOAuth google;
    const auto result = signIn (google);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage,
               "Could not start the sign-in: port 8080 is in use by another program. Close it and try again.");
}

TEST_F (SignIn, AProviderDestroyedWhileWaitingEndsAtOnceWithoutItsCallback)
{
    followRedirects (false);
    auto google = std::make_unique<GoogleOAuth>();
    Outcome outcome;
    google->authenticate (outcome.callback());

    const auto started = std::chrono::steady_clock::now();
    // Destroying the manager must end the wait within 2 s, and the pumping afterwards shows that
    // the callback is never called.
    google.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - started, 2s);
    testsupport::pumpFor (300ms);
    EXPECT_EQ (outcome.calls, 0);
}

} // namespace
} // namespace signintests
