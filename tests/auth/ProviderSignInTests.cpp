// Whole Microsoft, GitHub and Discord sign-ins and refreshes against the
// local stand-ins, from OAuthManager::authenticate to the OAuthResult. The
// browser asks the stand-in's authorization page and follows its redirect to
// the loopback callback, as a browser would. These tests use the real
// callback port 8080.

#include "AppDataDirectory.h"
#include "BrowserLauncher.h"
#include "CrossProcessLock.h"
#include "DiscordClientSecret.h"
#include "DiscordOAuth.h"
#include "FakeCredentialStore.h"
#include "LogReader.h"
#include "MessagePump.h"
#include "ModuleThreads.h"
#include "RawHttp.h"
#include "RefreshedTokens.h"
#include "StandInSignIn.h"
#include "TickGaps.h"
#include "WholeFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include <ostream>

namespace providersignintests
{
namespace
{
using namespace std::chrono_literals;
using authtests::objectOf;

// One row per provider: the token path its code exchange is expected on, the user-info paths it
// reads (the first one is the one later tests fault or delay), and which tokens a sign-in yields.
struct ProviderCase
{
    const char* name;
    OAuthProvider provider;
    std::string tokenPath;            // where the code went
    std::vector<std::string> userPaths;
    bool refreshTokenIssued;
    bool idTokenIssued;
    std::int64_t expiresIn;
};

// Lets googletest print a case by its name instead of dumping its bytes in failure messages.
void PrintTo (const ProviderCase& c, std::ostream* os) { *os << c.name; }

const ProviderCase microsoft { "Microsoft", OAuthProvider::microsoft, "/microsoft/common/oauth2/v2.0/token",
                               { "/microsoft/graph/v1.0/me" }, true, true, 3600 };
// GitHub and Google share the /api/auth/token-exchange path, and GitHub expects neither a refresh
// token nor an id token, with expiresIn 0.
const ProviderCase github { "GitHub", OAuthProvider::github, "/api/auth/token-exchange",
                            { "/github/api/user", "/github/api/user/emails" }, false, false, 0 };
const ProviderCase discord { "Discord", OAuthProvider::discord, "/discord/api/oauth2/token",
                             { "/discord/api/users/@me" }, true, false, 3600 };
const ProviderCase google { "Google", OAuthProvider::google, "/api/auth/token-exchange",
                            { "/google/oauth2/v2/userinfo" }, true, true, 3600 };

/** A sign-in whose browser follows the authorization page to the callback at
    once. The credential store is an in-memory one (FakeCredentialStore). */
class ProviderSignIn : public authtests::StandInSignIn
{
protected:
    // Resets the in-memory store and removes any secret file, so a secret left by an earlier test
    // cannot reach this test's Discord requests.
    void SetUp() override
    {
        StandInSignIn::SetUp();
        fakestore::reset();
        secretFile().deleteFile();
        // On the sign-in's thread for the browser's start, which may still
        // run once the test has ended: what it writes to is its own.
        auth::setBrowserLauncherForTesting ([seen = seen] (const std::string& url)
        {
            // Redirects are not followed here, so the authorization page's own status (302 when it
            // is accepted) is recorded; the Location target is then fetched separately as the
            // callback.
            const auto page = rawhttp::httpGetNoRedirect (url);
            seen->authorizationStatus = page.status;
            const auto location = page.header ("Location");
            // With no Location header the callback is never fetched and callbackStatus stays 0,
            // which makes the first test's pumpUntil fail.
            if (! location.empty())
                seen->callbackStatus = rawhttp::httpGetNoRedirect (location).status;
            // Reports the browser as opened whatever statuses came back; the tests check the
            // recorded statuses themselves.
            return true;
        });
    }

    void TearDown() override
    {
        // Removes any plain secret file a test created, so none is left in the app data directory
        // after the test.
        secretFile().deleteFile();
        StandInSignIn::TearDown();
    }

    // The file DiscordOAuth reads its client secret from; tests that write it first create the app
    // data directory.
    static juce::File secretFile() { return getAppDataDirectory().getChildFile ("discord_client_secret.txt"); }

    void standInSecretIs (const std::string& secret)
    {
        // Posts the secret to the server's /__test control route as a JSON object with a "secret"
        // field; any status other than 200 fails the assertion.
        const auto answer = backendtests::plainHttp ("POST", standIn.getBaseUrl() + "/__test/discord-client-secret",
                                                     { "Content-Type: application/json" },
                                                     juce::JSON::toString (objectOf ({ { "secret", juce::String (secret) } })).toStdString());
        ASSERT_EQ (answer.status, 200);
    }

    /** The next request to path is answered after delayMs, or with status and
        the extra header lines. */
    void faultNext (const std::string& path, juce::var fault)
    {
        // Adds the path to the caller's object, so callers pass only the fault itself: a delayMs,
        // or a status, body and headers. fault must be an object, which objectOf provides.
        fault.getDynamicObject()->setProperty ("path", juce::String (path));
        const auto answer = backendtests::plainHttp ("POST", standIn.getBaseUrl() + "/__test/fault",
                                                     { "Content-Type: application/json" },
                                                     juce::JSON::toString (fault).toStdString());
        ASSERT_EQ (answer.status, 200) << answer.body;
    }

    /** What the browser was answered. */
    struct Seen
    {
        std::atomic<int> authorizationStatus { 0 };
        std::atomic<int> callbackStatus { 0 };
    };
    // Shared so that the launcher lambda, which may still run after the test ends, keeps its own
    // copy alive.
    const std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

std::string headerOf (const backendtests::StandInControl::LoggedRequest& request, const std::string& name)
{
    // Gives the first value of the header, or an empty string when it is absent, so a missing
    // header simply compares unequal to the expected value.
    const auto values = request.headerValues (name);
    return values.empty() ? std::string() : values.front();
}

class EachProvider : public ProviderSignIn, public testing::WithParamInterface<ProviderCase> {};

TEST_P (EachProvider, SignsInWithTheProvidersTokensAndTheUsersIdentity)
{
    const auto& c = GetParam();
    nextUserIs ("ada@example.test", "1001");
    const testsupport::LogReader log;
    const auto provider = createOAuthManager (c.provider);

    const auto result = signIn (*provider);

    // The browser notes the callback's page once it has read it, which may
    // be after the sign-in ended.
    EXPECT_TRUE (testsupport::pumpUntil ([this] { return seen->callbackStatus.load() != 0; }));
    EXPECT_EQ (seen->authorizationStatus.load(), 302) << "the stand-in accepted the authorization request";
    EXPECT_EQ (seen->callbackStatus.load(), 200);
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.userId, "1001");
    EXPECT_EQ (result.email, "ada@example.test");
    EXPECT_FALSE (result.accessToken.empty());
    // A refresh token must be present exactly when the case says one is issued; for GitHub (false)
    // it must be empty.
    EXPECT_EQ (result.refreshToken.empty(), ! c.refreshTokenIssued);
    EXPECT_EQ (result.idToken.empty(), ! c.idTokenIssued);
    EXPECT_EQ (result.expiresIn, c.expiresIn);

    // Exactly one exchange; a retried or repeated exchange would make the size 2.
    const auto exchanges = standIn.requestsTo (c.tokenPath);
    ASSERT_EQ (exchanges.size(), 1u);
    const auto& body = exchanges[0].body;
    std::string code;
    // GitHub's exchange goes as JSON naming the provider, the redirect URI and the code, while the
    // others post a URL-encoded form.
    if (c.provider == OAuthProvider::github)
    {
        const auto json = juce::JSON::parse (juce::String (body));
        EXPECT_EQ (json["provider"].toString(), "github");
        EXPECT_EQ (json["redirect_uri"].toString(), "http://127.0.0.1:8080/callback");
        code = json["code"].toString().toStdString();
    }
    else
    {
        EXPECT_EQ (headerOf (exchanges[0], "content-type"), "application/x-www-form-urlencoded");
        EXPECT_NE (body.find ("&grant_type=authorization_code&code="), std::string::npos) << body;
        EXPECT_NE (body.find ("&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fcallback&code_verifier="), std::string::npos) << body;
        EXPECT_EQ (body.find ("client_secret"), std::string::npos) << "no secret without one";
        // The code lies between "&code=" (6 characters) and the next '&'; a body containing
        // "&code=abc&redirect_uri=..." yields "abc", which the log check then looks for.
        const auto start = body.find ("&code=") + 6;
        code = body.substr (start, body.find ('&', start) - start);
    }

    for (const auto& path : c.userPaths)
    {
        // Each user-info path is asked exactly once, bearing the access token that the result
        // reports.
        const auto requests = standIn.requestsTo (path);
        ASSERT_EQ (requests.size(), 1u) << path;
        EXPECT_EQ (headerOf (requests[0], "authorization"), "Bearer " + result.accessToken);
        // The user-agent header is required on every provider's user requests except Microsoft's.
        if (c.provider != OAuthProvider::microsoft)
        {
            EXPECT_EQ (headerOf (requests[0], "user-agent"), "quillmere") << path;
        }
    }

    for (const auto& secret : { code, result.accessToken, result.refreshToken, result.idToken })
    {
        // Empty values are skipped, since any log contains the empty string; a provider without a
        // refresh or id token gives empty ones here.
        if (! secret.empty())
        {
            EXPECT_FALSE (log.contains (secret)) << "the log holds a code or token";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Auth, EachProvider, testing::Values (microsoft, github, discord),
                          [] (const auto& info) { return std::string (info.param.name); });

// A user answer without an id, from any provider, whatever its status: an
// empty id would own every record that has none.
class UserWithoutId : public ProviderSignIn, public testing::WithParamInterface<ProviderCase> {};

TEST_P (UserWithoutId, FailsTheSignIn)
{
    const auto& c = GetParam();
    // An error body shaped like an unauthorised answer, which carries no id at all.
    const auto unauthorised = objectOf ({ { "error", objectOf ({ { "code", 401 }, { "message", "Invalid Credentials" },
                                                                 { "status", "UNAUTHENTICATED" } }) } });
    const struct { const char* name; int status; juce::var body; } answers[] {
        { "an object without an id", 200, objectOf ({ { "email", "ada@example.test" } }) },
        { "an error answer", 401, unauthorised },
        { "an id that is not a string", 200, objectOf ({ { "id", juce::var() }, { "email", "ada@example.test" } }) },
    };

    for (const auto& answer : answers)
    {
        SCOPED_TRACE (answer.name);
        // Every provider's ids are strings but GitHub's, which are numbers.
        if (c.provider == OAuthProvider::github && std::string (answer.name) == "an id that is not a string")
            continue;

        // Each round faults the first user path once and builds a fresh manager, so nothing
        // carries over from the previous answer.
        faultNext (c.userPaths.front(), objectOf ({ { "status", answer.status }, { "body", answer.body } }));
        const auto provider = createOAuthManager (c.provider);
        const auto result = signIn (*provider);

        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.errorMessage, "Missing user ID in response");
        // Failing is not enough: the token obtained before the user lookup must not be carried in
        // the result either.
        EXPECT_TRUE (result.accessToken.empty()) << "a failed sign-in carries no token";
    }
}

INSTANTIATE_TEST_SUITE_P (Auth, UserWithoutId, testing::Values (google, microsoft, github, discord),
                          [] (const auto& info) { return std::string (info.param.name); });

class Refreshing : public ProviderSignIn, public testing::WithParamInterface<ProviderCase> {};

TEST_P (Refreshing, GivesNewTokensThatTheMergeCompletesFromTheStoredRecord)
{
    const auto& c = GetParam();
    nextUserIs ("ada@example.test", "1001");
    const auto provider = createOAuthManager (c.provider);
    const auto signedIn = signIn (*provider);
    ASSERT_TRUE (signedIn.success) << signedIn.errorMessage;

    // The record as it would be stored after sign-in; mergeRefreshedTokens fills whatever the
    // refresh result lacks from it.
    StoredToken stored;
    stored.userId = signedIn.userId;
    stored.email = signedIn.email;
    stored.accessToken = signedIn.accessToken;
    stored.refreshToken = signedIn.refreshToken;
    stored.provider = c.provider;

    const auto refreshed = refresh (*provider, stored.refreshToken);
    ASSERT_TRUE (refreshed.success) << refreshed.errorMessage;
    EXPECT_NE (refreshed.accessToken, stored.accessToken);
    EXPECT_FALSE (refreshed.refreshToken.empty()) << "the stand-in rotates refresh tokens";
    EXPECT_NE (refreshed.refreshToken, stored.refreshToken);
    if (c.provider == OAuthProvider::discord)
    {
        EXPECT_EQ (refreshed.userId, "1001") << "Discord's refresh reads the user again";
    }
    else
    {
        EXPECT_TRUE (refreshed.userId.empty()) << "Microsoft's refresh names no user";
    }

    // For Microsoft the refresh names no user, so userId and email must come from stored; for
    // Discord they agree with the refreshed values.
    const auto merged = auth::mergeRefreshedTokens (stored, refreshed);
    EXPECT_TRUE (merged.success);
    EXPECT_EQ (merged.accessToken, refreshed.accessToken);
    EXPECT_EQ (merged.refreshToken, refreshed.refreshToken) << "the rotated refresh token wins";
    EXPECT_EQ (merged.userId, "1001");
    EXPECT_EQ (merged.email, "ada@example.test");

    // The original refresh token has already been exchanged once, so presenting it again must
    // fail.
    const auto reused = refresh (*provider, stored.refreshToken);
    EXPECT_FALSE (reused.success) << "the rotated-out refresh token is refused";
    EXPECT_FALSE (reused.errorMessage.empty());

    const auto empty = refresh (*provider, "");
    EXPECT_EQ (empty.errorMessage, "Missing refresh token");
}

INSTANTIATE_TEST_SUITE_P (Auth, Refreshing, testing::Values (microsoft, discord),
                          [] (const auto& info) { return std::string (info.param.name); });

class SlowProvider : public ProviderSignIn, public testing::WithParamInterface<ProviderCase> {};

TEST_P (SlowProvider, LeavesTheMessageThreadFreeWhileItsAnswersAreAwaited)
{
    const auto& c = GetParam();
    // Each delayed request waits 1200 ms; the checks below derive 2400 ms (two requests in
    // sequence) and 400 ms (delay / 3) from it.
    constexpr auto delay = 1200ms;
    nextUserIs ("ada@example.test", "1001");
    const auto provider = createOAuthManager (c.provider);
    testsupport::TickGaps ticks;

    // The final argument limits each delay to the next single request on that path; the token
    // exchange and the user lookup run one after the other, so the sign-in takes at least 2 × 1200
    // ms.
    standIn.delayNext (c.tokenPath, static_cast<int> (delay.count()), 1);
    standIn.delayNext (c.userPaths.front(), static_cast<int> (delay.count()), 1);
    authtests::Outcome signedIn;
    provider->authenticate (signedIn.callback());
    ticks.restart();   // the pretend browser held the thread until here
    const auto started = std::chrono::steady_clock::now();

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return signedIn.calls > 0; }, 20s));
    EXPECT_GE (std::chrono::steady_clock::now() - started, 2 * delay) << "both requests were answered late";
    // No gap between message-loop ticks may reach 400 ms while the two 1200 ms answers are
    // awaited.
    EXPECT_LT (ticks.getLongest(), delay / 3) << "the message thread waited for the provider";
    ASSERT_TRUE (signedIn.result.success) << signedIn.result.errorMessage;
    EXPECT_EQ (signedIn.result.userId, "1001");

    // GitHub issues no refresh token, so its case ends after the sign-in.
    if (! c.refreshTokenIssued)
        return;

    standIn.delayNext (c.tokenPath, static_cast<int> (delay.count()), 1);
    ticks.restart();
    const auto refreshed = refresh (*provider, signedIn.result.refreshToken);
    EXPECT_LT (ticks.getLongest(), delay / 3) << "the message thread waited for the provider";
    EXPECT_TRUE (refreshed.success) << refreshed.errorMessage;
    EXPECT_NE (refreshed.accessToken, signedIn.result.accessToken);
}

INSTANTIATE_TEST_SUITE_P (Auth, SlowProvider, testing::Values (google, microsoft, github, discord),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ProviderSignIn, GitHubRefreshFailsWithoutARequest)
{
    const auto provider = createOAuthManager (OAuthProvider::github);
    // Any token will do: the message is fixed, and the empty request log shows no request was
    // sent.
    const auto result = refresh (*provider, "anything");
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, "GitHub OAuth does not support refresh tokens for this flow");
    EXPECT_TRUE (standIn.requestsTo ("/api/auth/token-exchange").empty());
}

TEST_F (ProviderSignIn, DiscordSecretMovesFromItsFileIntoTheStoreAndGoesWithBothTokenRequests)
{
    // Contains characters that form encoding must escape, and the file adds "\r\n", which must be
    // trimmed before the secret is used.
    const std::string secret = "s3cr3t/+~ key";
    standInSecretIs (secret);
    ASSERT_TRUE (getAppDataDirectory().createDirectory());
    ASSERT_TRUE (secretFile().replaceWithText (juce::String (secret) + "\r\n"));
    nextUserIs ("ada@example.test", "1001");
    const testsupport::LogReader log;

    std::string refreshToken;
    {
        DiscordOAuth discordProvider;
        // Up to 10 s for the secret to load; by then the file must have been moved into the
        // credential store under discordClientSecretCredential.
        ASSERT_TRUE (discordProvider.waitForClientSecret (10000));
        EXPECT_FALSE (secretFile().exists()) << "the plain file is gone";
        EXPECT_EQ (fakestore::credentials()[auth::discordClientSecretCredential], secret);

        const auto result = signIn (discordProvider);
        ASSERT_TRUE (result.success) << result.errorMessage;
        EXPECT_EQ (result.email, "ada@example.test");
        refreshToken = result.refreshToken;
    }

    // The next process finds the secret in the store alone.
    DiscordOAuth nextProcess;
    // A new instance built after the first is gone, with the file already deleted, so the secret
    // can only come from the store.
    const auto refreshed = refresh (nextProcess, refreshToken);
    ASSERT_TRUE (refreshed.success) << refreshed.errorMessage;
    EXPECT_EQ (refreshed.userId, "1001");

    const auto requests = standIn.requestsTo (discord.tokenPath);
    // Two token requests: the sign-in's code exchange and the refresh, and both must end with the
    // secret.
    ASSERT_EQ (requests.size(), 2u);
    for (const auto& request : requests)
    {
        // The expected tail is the secret with "/" as %2F, "+" as %2B, "~" as %7E, the space as
        // %20, and the trailing CRLF dropped.
        const std::string sent = "&client_secret=s3cr3t%2F%2B%7E%20key";
        ASSERT_GE (request.body.size(), sent.size());
        EXPECT_EQ (request.body.substr (request.body.size() - sent.size()), sent) << "the secret comes last, trimmed";
    }
    // Looking for the prefix alone also catches a partial or differently encoded copy of the
    // secret.
    EXPECT_FALSE (log.contains ("s3cr3t")) << "the secret reached the log";
    EXPECT_FALSE (log.contains ("Discord client secret not found"));
}

TEST_F (ProviderSignIn, ABlankDiscordSecretFileMeansNoSecret)
{
    // A value seeded beforehand; a file holding only whitespace must remove it rather than leave
    // it in place.
    fakestore::credentials()[auth::discordClientSecretCredential] = "old";
    ASSERT_TRUE (getAppDataDirectory().createDirectory());
    ASSERT_TRUE (secretFile().replaceWithText (" \t\n"));
    const testsupport::LogReader log;

    DiscordOAuth discordProvider;
    ASSERT_TRUE (discordProvider.waitForClientSecret (10000));
    EXPECT_TRUE (log.contains ("Discord client secret not found"));
    EXPECT_EQ (fakestore::credentials().count (auth::discordClientSecretCredential), 0u) << "the blank file cleared it";

    const auto result = signIn (discordProvider);
    ASSERT_TRUE (result.success) << result.errorMessage;
    // The sign-in's code exchange is the first request to the token path, and it must carry no
    // client_secret field.
    EXPECT_EQ (standIn.requestsTo (discord.tokenPath)[0].body.find ("client_secret"), std::string::npos);
}

TEST_F (ProviderSignIn, DiscordStartsWhileAnotherHolderHasTheSecretFilesLockAndItsTokenRequestWaitsForTheSecret)
{
    ASSERT_TRUE (getAppDataDirectory().createDirectory());
    ASSERT_TRUE (secretFile().replaceWithText ("s3cr3t-late"));

    // Another holder: the test's thread, which the lock excludes the same
    // way as another process.
    auto elsewhere = platform::CrossProcessLock::acquire (wholefile::lockNameFor (secretFile()), 1s);
    ASSERT_NE (elsewhere, nullptr);

    const auto startedAt = std::chrono::steady_clock::now();
    DiscordOAuth discordProvider;
    // The constructor must return within 500 ms although the lock is held, so the read of the
    // secret does not block it.
    EXPECT_LT (std::chrono::steady_clock::now() - startedAt, 500ms) << "the constructor waited for the lock";

    // The refresh's request is made while the lock is still held.
    authtests::Outcome outcome;
    // The refresh starts while the lock is still held and the lock is released right after, so the
    // secret in the request shows the token request waited for the secret instead of going without
    // it.
    discordProvider.refreshAccessToken ("any-refresh-token", outcome.callback());
    elsewhere.reset();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return outcome.calls > 0; }, 20s));

    const auto requests = standIn.requestsTo (discord.tokenPath);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_NE (requests[0].body.find ("client_secret=s3cr3t-late"), std::string::npos) << "the request went without the secret";
    // Once the lock was free the file was read and deleted, the secret having moved into the
    // store.
    EXPECT_FALSE (secretFile().exists()) << "the secret stayed in its plain file";
}

TEST_F (ProviderSignIn, TheModulesEndCutsTheDiscordSecretsWaitForItsLockShort)
{
    ASSERT_TRUE (getAppDataDirectory().createDirectory());
    ASSERT_TRUE (secretFile().replaceWithText ("s3cr3t-late"));
    auto elsewhere = platform::CrossProcessLock::acquire (wholefile::lockNameFor (secretFile()), 1s);
    ASSERT_NE (elsewhere, nullptr);

    DiscordOAuth discordProvider;
    const auto startedAt = std::chrono::steady_clock::now();
    // drain returns how many threads were still running when it stopped; 0 within 1 s, while the
    // lock is held throughout, shows the wait for the lock was cut short.
    EXPECT_EQ (backend::ModuleThreads::getInstance().drain (5s), 0) << "a thread was left running at the module's end";
    EXPECT_LT (std::chrono::steady_clock::now() - startedAt, 1s) << "the module's end waited for the secret file's lock";
    // The file is still there because it was never taken while another holder had its lock.
    EXPECT_TRUE (secretFile().exists()) << "the file was taken while another holder had its lock";
}

// One stalled path per row, whether a refresh or a sign-in reaches it, and the exact failure
// message expected.
struct StallCase
{
    const char* name;
    ProviderCase provider;
    std::string stalledPath;
    bool duringRefresh;
    std::string errorMessage;
};

void PrintTo (const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledProvider : public ProviderSignIn, public testing::WithParamInterface<StallCase> {};

TEST_P (StalledProvider, EndsInTheTimeOutsFailureWithinTenSeconds)
{
    const auto& c = GetParam();
    const auto provider = createOAuthManager (c.provider.provider);
    // A 20000 ms delay is twice the 10 s time-out, so only the client's own time-out can end the
    // call in time.
    faultNext (c.stalledPath, objectOf ({ { "delayMs", 20000 } }));

    OAuthResult result;
    // Starts as a success so that a result never assigned would fail the check below.
    result.success = true;
    std::chrono::steady_clock::duration took {};
    if (c.duringRefresh)
    {
        const auto started = std::chrono::steady_clock::now();
        result = refresh (*provider, "any-refresh-token");
        took = std::chrono::steady_clock::now() - started;
    }
    else
    {
        const auto started = std::chrono::steady_clock::now();
        result = signIn (*provider);
        took = std::chrono::steady_clock::now() - started;
    }

    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, c.errorMessage);
    // An 8 s to 17 s window around the 10 s time-out: shorter would mean another cause ended the
    // call, and longer would mean the 20 s server delay did.
    EXPECT_GE (took, 8s);
    EXPECT_LT (took, 17s) << "the 10 s time-out ended it, not the server";
}

// The Microsoft and Discord token endpoints are stalled through a refresh, and every other path
// through a sign-in.
INSTANTIATE_TEST_SUITE_P (Auth, StalledProvider, testing::Values (
    StallCase { "MicrosoftTokenEndpoint", microsoft, "/microsoft/common/oauth2/v2.0/token", true, "Token refresh failed: HTTP POST failed" },
    StallCase { "MicrosoftGraph", microsoft, "/microsoft/graph/v1.0/me", false, "Failed to get user info: HTTP GET failed" },
    StallCase { "GitHubTokenProxy", github, "/api/auth/token-exchange", false, "Token exchange failed: HTTP POST failed" },
    StallCase { "GitHubEmails", github, "/github/api/user/emails", false, "Failed to get user info: HTTP GET failed" },
    StallCase { "DiscordTokenEndpoint", discord, "/discord/api/oauth2/token", true, "Token refresh failed: HTTP POST failed" },
    StallCase { "DiscordUser", discord, "/discord/api/users/@me", false, "Failed to get user info: HTTP GET failed" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ProviderSignIn, ARedirectIsNotFollowedWithACodeOrAToken)
{
    // Another address on the same server stands for the place a redirect
    // would carry the code or the token to.
    const std::string elsewhere = "/discord/api/users/@me";
    // A full URL on the same server, so a followed redirect would show up in its request log.
    const auto location = standIn.getBaseUrl() + elsewhere;
    const auto redirect = [&] (int status)
    {
        return objectOf ({ { "status", status }, { "body", "<html>Moved</html>" },
                           { "headers", objectOf ({ { "Location", juce::String (location) } }) } });
    };
    // A 307 on Microsoft's token path and a 302 on GitHub's first user path; each fault applies
    // only to the next request to its path.
    faultNext (microsoft.tokenPath, redirect (307));
    faultNext ("/github/api/user", redirect (302));

    const auto microsoftProvider = createOAuthManager (OAuthProvider::microsoft);
    const auto refreshed = refresh (*microsoftProvider, "a-refresh-token");
    EXPECT_FALSE (refreshed.success);
    // The redirect's HTML body cannot be read as tokens, so the refresh ends with this message
    // instead of following the redirect.
    EXPECT_EQ (refreshed.errorMessage, "Invalid token response");

    const auto githubProvider = createOAuthManager (OAuthProvider::github);
    const auto signedIn = signIn (*githubProvider);
    EXPECT_FALSE (signedIn.success);
    EXPECT_EQ (signedIn.errorMessage, "Invalid user info response");

    // No request reached the redirect target, so neither client followed the Location header with
    // its code or token.
    EXPECT_TRUE (standIn.requestsTo (elsewhere).empty()) << "a redirect was followed";
}
} // namespace
} // namespace providersignintests
