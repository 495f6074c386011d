#include "ServiceFixture.h"

#include <AzureUpload.h>
#include <LogReader.h>
#include <MessagePump.h>
#include <SasTokenManager.h>

#include <algorithm>

using testsupport::LogReader;
using testsupport::pumpUntil;

namespace
{
// Time here is in 100-nanosecond ticks, ten million per second, the unit parseIsoTimestamp returns
// and realNow produces.
constexpr std::int64_t ticksPerSecond = 10000000;
// The margin before a grant's signed expiry from which the manager treats it as expired: 5 × 60 ×
// 10,000,000 = 3,000,000,000 ticks.
constexpr std::int64_t fiveMinutes = 5 * 60 * ticksPerSecond;

// What one ask's callbacks reported. insideTheCall is true when the answer came before the ask
// returned, the sign of a cache hit; error is empty on success.
struct Delivery
{
    bool arrived = false;
    bool insideTheCall = false;
    std::string sasUrl, prefix, error;
};

// The grant's signed expiry, as the SAS URL states it.
std::int64_t signedExpiryOf (const std::string& sasUrl)
{
    // Takes the text after se= up to the next &; when se= is the last parameter, find returns
    // npos, the length wraps to a huge value, and substr keeps the rest of the URL.
    const auto start = sasUrl.find ("se=");
    const auto value = sasUrl.substr (start + 3, sasUrl.find ('&', start) - start - 3);
    // The value is percent-escaped in the URL, so it is unescaped before parsing; with now given
    // as 0, text that fails to parse yields one hour of ticks after the epoch instead of an
    // expiry.
    return SasTokenManager::parseIsoTimestamp (juce::URL::removeEscapeChars (juce::String (value)).toStdString(), 0);
}
} // namespace

// Fixture giving each test managers on a clock it controls, plus helpers that ask for a grant and
// wait for its answer.
class GrantCache : public ServiceFixture
{
protected:
    std::int64_t realNow() const
    {
        // Milliseconds times 10,000, since each millisecond holds ten thousand 100-ns ticks.
        return juce::Time::currentTimeMillis() * 10000;
    }

    std::unique_ptr<SasTokenManager> makeManager()
    {
        now = realNow();
        return std::make_unique<SasTokenManager> (client, [this] { return now.load(); });
    }

    using Ask = std::function<void (SasTokenManager::SuccessCallback, SasTokenManager::ErrorCallback)>;

    /** What ask's callbacks delivered, and whether inside the call. */
    static Delivery deliver (const Ask& ask)
    {
        // Both live on the heap and are captured by value, so the callbacks can still write to
        // them if they run after ask has returned. returned turns true only after ask returns, so
        // a callback that sees it false ran inside the call.
        auto delivery = std::make_shared<Delivery>();
        auto returned = std::make_shared<bool> (false);
        ask ([delivery, returned] (const std::string& url, const std::string& prefix)
             {
                 *delivery = { true, ! *returned, url, prefix, {} };
             },
             [delivery, returned] (const std::string& message)
             {
                 *delivery = { true, ! *returned, {}, {}, message };
             });
        *returned = true;
        // Runs the message loop until a callback fires; an answer that comes later is delivered
        // only while the loop is pumped.
        EXPECT_TRUE (pumpUntil ([&] { return delivery->arrived; }));
        return *delivery;
    }

    // Asks by provider name and raw token, with personal and read by default and no project id.
    Delivery fetch (SasTokenManager& manager, const std::string& userToken, const std::string& scope = "personal",
                    const std::string& permissions = "read")
    {
        return deliver ([&] (auto onSuccess, auto onError)
        {
            manager.getSasToken ("microsoft", userToken, scope, permissions, {}, std::move (onSuccess), std::move (onError));
        });
    }

    // Asks as a SignedInUser, the form that can renew its token and can be ended.
    Delivery fetchFor (SasTokenManager& manager, const backend::UserRef& user)
    {
        return deliver ([&] (auto onSuccess, auto onError)
        {
            manager.getSasToken (user, "personal", "read", {}, std::move (onSuccess), std::move (onError));
        });
    }

    /** The body of the latest grant request the backend saw. */
    std::string latestGrantRequest()
    {
        const auto requests = standins.requestsTo ("/api/storage/sas");
        // Empty when the backend has seen no grant request; otherwise the body of the last one
        // recorded.
        return requests.isEmpty() ? std::string() : requests.getLast().getProperty ("body", {}).toString().toStdString();
    }

    // The clock every manager from makeManager reads; assigning to it moves time for all of them
    // at once.
    std::atomic<std::int64_t> now { 0 };
};

TEST_F (GrantCache, AnExpiredGrantIsFetchedAgainAndAFreshOneIsThenServedFromTheCache)
{
    auto manager = makeManager();
    standins.configure (R"({"sasLifetimeSeconds":-60})");

    EXPECT_FALSE (fetch (*manager, token).insideTheCall);
    EXPECT_FALSE (fetch (*manager, token).insideTheCall) << "an expired grant must not be served";
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 2);

    // With an hour of lifetime the first ask fetches and caches, and the second is answered inside
    // the call: three requests in all.
    standins.configure (R"({"sasLifetimeSeconds":3600})");
    EXPECT_FALSE (fetch (*manager, token).insideTheCall);
    const auto cached = fetch (*manager, token);
    EXPECT_TRUE (cached.insideTheCall);
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 3);

    // Listing with the cached URL succeeds only if the cache replaced the expired grant with the
    // fresh one.
    const auto listed = AzureUpload (cached.sasUrl, "").listFilesWithSizes (cached.prefix);
    EXPECT_TRUE (listed.ok()) << "the cached grant is the fresh one: " << listed.getError().describe();
}

TEST_F (GrantCache, AGrantCountsAsExpiredFromFiveMinutesBeforeItsExpiry)
{
    auto manager = makeManager();
    const auto first = fetch (*manager, token);
    ASSERT_TRUE (first.error.empty()) << first.error;
    const auto expiry = signedExpiryOf (first.sasUrl);

    // One tick before the margin begins: the cached grant is still served, and
    // tryGetCachedSasToken finds it.
    now = expiry - fiveMinutes - 1;
    EXPECT_TRUE (fetch (*manager, token).insideTheCall) << "five minutes and one tick left: still valid";
    std::string url, prefix;
    EXPECT_TRUE (manager->tryGetCachedSasToken ("personal", "read", url, prefix));

    // At exactly expiry minus five minutes the grant counts as expired, so the margin's bound is
    // inclusive and the next ask makes a second request.
    now = expiry - fiveMinutes;
    EXPECT_FALSE (manager->tryGetCachedSasToken ("personal", "read", url, prefix));
    EXPECT_FALSE (fetch (*manager, token).insideTheCall) << "exactly five minutes left: fetched again";
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 2);
}

TEST_F (GrantCache, GrantsOfOneUserAreNeverServedToAnother)
{
    auto manager = makeManager();
    // A token for a different user id; the manager must key its cache by user, not only by scope
    // and permission.
    const auto otherToken = standins.issueToken ("microsoft", R"({"id":"second-user","email":"second@quillmere.test"})");

    const auto mine = fetch (*manager, token);
    const auto theirs = fetch (*manager, otherToken);

    EXPECT_FALSE (theirs.insideTheCall);
    EXPECT_NE (theirs.prefix, mine.prefix);
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 2);

    std::string url, prefix;
    // After both asks, a lookup by scope and permission alone finds the grant of the user who
    // asked last.
    ASSERT_TRUE (manager->tryGetCachedSasToken ("personal", "read", url, prefix));
    EXPECT_EQ (prefix, theirs.prefix);
}

TEST_F (GrantCache, AGrantThatArrivesAfterAClearIsDeliveredButNotKept)
{
    auto manager = makeManager();
    // Delays the grant answer by 400 ms so clearAll runs while the request is still on its way.
    standins.addFault (R"({"path":"/api/storage/sas","delayMs":400})");

    auto delivery = std::make_shared<Delivery>();
    manager->getSasToken ("microsoft", token, "personal", "read", {},
                          [delivery] (const std::string& url, const std::string&) { delivery->arrived = true; delivery->sasUrl = url; },
                          [delivery] (const std::string& message) { delivery->arrived = true; delivery->error = message; });
    manager->clearAll();   // logout while the grant is on its way

    ASSERT_TRUE (pumpUntil ([&] { return delivery->arrived; }));
    EXPECT_FALSE (delivery->sasUrl.empty());
    std::string url, prefix;
    // The pending callback still got the grant, but nothing was cached because the clear came
    // after the request was sent.
    EXPECT_FALSE (manager->tryGetCachedSasToken ("personal", "read", url, prefix));
}

TEST_F (GrantCache, AnAnswerAfterTheManagerIsGoneCallsNoSuccessCallback)
{
    auto manager = makeManager();
    standins.addFault (R"({"path":"/api/storage/sas","delayMs":300})");
    // The test waits for this exact log text, so it must match the manager's message word for
    // word.
    const auto warning = "SasTokenManager destroyed before SAS token response arrived, ignoring";
    const LogReader log;

    bool succeeded = false;
    manager->getSasToken ("microsoft", token, "personal", "read", {},
                          [&] (const std::string&, const std::string&) { succeeded = true; },
                          [] (const std::string&) {});
    // The manager is destroyed before the 300 ms delayed answer, which must then be dropped with
    // the warning instead of reaching the success callback.
    manager.reset();

    ASSERT_TRUE (pumpUntil ([&] { return log.contains (warning); }));
    EXPECT_FALSE (succeeded);
}

TEST_F (GrantCache, GrantsRefusedForAnExpiredTokenRenewItOnceAndArriveWithoutAFailure)
{
    auto manager = makeManager();
    // Issues a token that is already expired, then restores a normal lifetime so the renewed token
    // is valid.
    standins.configure (R"({"accessTokenLifetimeSeconds":-60})");
    const auto expired = standins.issueToken ("microsoft");
    standins.configure (R"({"accessTokenLifetimeSeconds":3600})");

    auto user = std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", expired);
    int renewals = 0;
    // The renewer hands back a fresh token at once and counts how often it is called.
    user->setRenewer ([&] (std::function<void (const std::string&)> done)
    {
        ++renewals;
        done (standins.issueToken ("microsoft"));
    });

    std::vector<Delivery> deliveries (3);
    const char* scopes[] = { "personal", "shared", "personal" };
    const char* permissions[] = { "read", "read", "write" };
    // Three different grants asked at once with the expired token; each is refused, then retried
    // after the renewal.
    for (size_t i = 0; i < deliveries.size(); ++i)
        manager->getSasToken (user, scopes[i], permissions[i], {},
                              [&deliveries, i] (const std::string& url, const std::string& prefix) { deliveries[i] = { true, false, url, prefix, {} }; },
                              [&deliveries, i] (const std::string& message) { deliveries[i] = { true, false, {}, {}, message }; });

    ASSERT_TRUE (pumpUntil ([&] { return std::all_of (deliveries.begin(), deliveries.end(), [] (auto& d) { return d.arrived; }); }));
    for (const auto& d : deliveries)
        EXPECT_TRUE (d.error.empty() && ! d.sasUrl.empty()) << d.error;
    EXPECT_EQ (renewals, 1) << "three grants refused together share one renewal";
    // Three refused requests plus three retried with the renewed token give six.
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 6);
    EXPECT_NE (user->getAccessToken(), expired);

    // The renewed token is the same user: the grants it fetched stay cached.
    EXPECT_TRUE (fetchFor (*manager, user).insideTheCall);
}

TEST_F (GrantCache, NothingIsServedToAUserWhoHasEnded)
{
    auto manager = makeManager();
    auto user = std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", token);
    ASSERT_TRUE (fetchFor (*manager, user).error.empty());

    // Delays the next grant so the user can be ended while it is on its way; the personal read
    // grant is already cached.
    standins.addFault (R"({"path":"/api/storage/sas","delayMs":300})");
    bool answered = false;
    manager->getSasToken (user, "shared", "read", {},
                          [&] (const std::string&, const std::string&) { answered = true; },
                          [&] (const std::string&) { answered = true; });
    user->end();

    // Neither the grant on its way nor the cached one reaches the ended user,
    // and nothing more is asked in its name.
    manager->getSasToken (user, "personal", "read", {},
                          [&] (const std::string&, const std::string&) { answered = true; },
                          [&] (const std::string&) { answered = true; });
    // 600 ms outlasts the 300 ms delay, so the delayed answer is back by now; the two requests are
    // the first fetch and the delayed one, with none for the ask made after end.
    testsupport::pumpFor (std::chrono::milliseconds (600));
    EXPECT_FALSE (answered);
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 2);
}

TEST_F (GrantCache, ATypedAskRequestsExactlyTheGrantItsTextsWouldAndFindsWhatTheyCached)
{
    // Each case pairs a typed scope and permission with the texts that should produce the same
    // request; a non-empty blobPath makes it a blob grant.
    struct Case
    {
        ScopeKey scope;
        GrantPermission permission;
        const char* scopeText;
        const char* permissionText;
        std::string projectId;
        std::string blobPath;   // a blob grant when not empty
    };
    const Case cases[] = {
        { ScopeKey::personal(), GrantPermission::read, "personal", "read", "", "" },
        { ScopeKey::shared(), GrantPermission::write, "shared", "write", "", "" },
        { ScopeKey::project ("prj_elsewhere"), GrantPermission::read, "project", "read", "prj_elsewhere", "" },
        { ScopeKey::project ("prj_elsewhere"), GrantPermission::write, "project", "write", "prj_elsewhere", "Mixes/a.wav" },
        { ScopeKey::personal(), GrantPermission::write, "personal", "write", "", "Mixes/a.wav" },
    };
    const auto user = std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", token);

    for (const auto& c : cases)
    {
        // Two fresh managers per case, so neither can answer from a grant cached by the other or
        // by an earlier case, and each ask reaches the backend.
        const auto typed = makeManager();
        const auto byText = makeManager();
        const auto typedAnswer = deliver ([&] (auto onSuccess, auto onError)
        {
            if (c.blobPath.empty())
                typed->getSasToken (user, c.scope, c.permission, std::move (onSuccess), std::move (onError));
            else
                typed->getBlobSasToken (user, c.scope, c.permission, c.blobPath, std::move (onSuccess), std::move (onError));
        });
        // deliver has waited for the answer, so the request is recorded by now.
        const auto typedRequest = latestGrantRequest();
        deliver ([&] (auto onSuccess, auto onError)
        {
            if (c.blobPath.empty())
                byText->getSasToken (user, c.scopeText, c.permissionText, c.projectId, std::move (onSuccess), std::move (onError));
            else
                byText->getBlobSasToken (user, c.scopeText, c.permissionText, c.blobPath, c.projectId,
                                         std::move (onSuccess), std::move (onError));
        });
        EXPECT_EQ (latestGrantRequest(), typedRequest) << c.scopeText << " " << c.permissionText << " " << c.blobPath;

        // Checks that the typed request carries the case's texts; projectId and blobPath read as
        // empty when absent from the body.
        const auto asked = juce::JSON::parse (juce::String (typedRequest));
        EXPECT_EQ (asked.getProperty ("scope", {}).toString(), c.scopeText);
        EXPECT_EQ (asked.getProperty ("permissions", {}).toString(), c.permissionText);
        EXPECT_EQ (asked.getProperty ("projectId", "").toString(), juce::String (c.projectId));
        EXPECT_EQ (asked.getProperty ("blobPath", "").toString(), juce::String (c.blobPath));

        // The one's grant is the other's cache entry.
        if (c.blobPath.empty() && typedAnswer.error.empty())
        {
            std::string url, prefix;
            EXPECT_TRUE (typed->tryGetCachedSasToken (c.scopeText, c.permissionText, url, prefix, c.projectId)) << c.scopeText;
            EXPECT_TRUE (byText->tryGetCachedSasToken (c.scope, c.permission, url, prefix)) << c.scopeText;
            // Invalidating by text must remove the entry the typed ask stored.
            typed->invalidate (c.scopeText, c.permissionText, c.projectId);
            EXPECT_FALSE (typed->tryGetCachedSasToken (c.scope, c.permission, url, prefix)) << c.scopeText;
        }
    }
}

TEST_F (GrantCache, AProjectWithoutAnIdAndTextThatNamesNoGrantAreRefusedInsideTheCallAndAskNothing)
{
    auto manager = makeManager();
    const auto user = std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", token);
    // A project scope with no project id, which names no grant.
    const auto noId = ScopeKey { ScopeKind::project, {} };

    // Each ask must be refused inside the call with an error: a project without an id by type or
    // by text, an unknown scope, a permission in the wrong letter case, and shared with readwrite
    // by provider and token.
    const std::pair<const char*, Ask> asks[] = {
        { "a project scope without an id", [&] (auto s, auto e) { manager->getSasToken (user, noId, GrantPermission::read, s, e); } },
        { "a blob of it", [&] (auto s, auto e) { manager->getBlobSasToken (user, noId, GrantPermission::write, "a.wav", s, e); } },
        { "its text", [&] (auto s, auto e) { manager->getSasToken (user, "project", "read", "", s, e); } },
        { "a blob by its text", [&] (auto s, auto e) { manager->getBlobSasToken (user, "project", "write", "a.wav", "", s, e); } },
        { "an unknown scope", [&] (auto s, auto e) { manager->getSasToken (user, "everything", "read", "", s, e); } },
        { "an unknown permission", [&] (auto s, auto e) { manager->getSasToken (user, "personal", "Read", "", s, e); } },
        { "the provider's pair", [&] (auto s, auto e) { manager->getSasToken ("microsoft", token, "shared", "readwrite", "", s, e); } },
    };
    for (const auto& [what, ask] : asks)
    {
        const auto answer = deliver (ask);
        EXPECT_TRUE (answer.insideTheCall && ! answer.error.empty()) << what;
    }
    // Preloading the same project without an id must send nothing either.
    manager->preload (user, noId, GrantPermission::write);
    manager->preload (user, "project", "write", "");

    // A grant asked for after them is the only request the backend saw.
    ASSERT_TRUE (fetchFor (*manager, user).error.empty());
    // Only the valid fetch counts, so none of the refused asks or preloads reached the backend.
    EXPECT_EQ (requestsTo ("/api/storage/sas"), 1);
}
