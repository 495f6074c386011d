#include "LogReader.h"
#include "SessionRestore.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using testsupport::LogReader;

constexpr std::int64_t now = 1'000'000;     // long past, so the wall clock would call everything expired

class MemoryTokenStore : public auth::TokenStore
{
public:
    std::map<OAuthProvider, StoredToken> records;
    std::vector<OAuthProvider> loads;
    std::vector<OAuthProvider> deletes;

    bool saveToken (const OAuthResult&, OAuthProvider) override
    {
        ADD_FAILURE() << "the restore never saves";
        return false;
    }

    std::optional<StoredToken> loadToken (OAuthProvider provider) override
    {
        loads.push_back (provider);
        const auto found = records.find (provider);
        return found != records.end() ? std::optional<StoredToken> (found->second) : std::nullopt;
    }

    bool deleteToken (OAuthProvider provider) override
    {
        deletes.push_back (provider);
        records.erase (provider);
        return true;
    }
};

StoredToken record (OAuthProvider provider, std::int64_t expiresAt, std::string refreshToken = {})
{
    const auto name = TokenStorage::providerToString (provider);
    StoredToken token;
    token.userId = name + "-id";
    token.email = name + "@example.com";
    token.accessToken = name + "-access";
    token.refreshToken = std::move (refreshToken);
    token.expiresAt = expiresAt;
    token.provider = provider;
    return token;
}

ProcessSession processSession (bool valid, std::string accessToken, std::int64_t expiresAt = 0)
{
    ProcessSession session;
    session.provider = "discord";
    session.accessToken = std::move (accessToken);
    session.userId = "process-id";
    session.email = "process@example.com";
    session.valid = valid;
    session.expiresAt = expiresAt;
    return session;
}

using P = OAuthProvider;

struct RestoreCase
{
    const char* name;
    ProcessSession process;
    std::vector<StoredToken> stored;

    bool restored;
    std::string provider;
    std::string accessToken;
    bool pendingRefresh;
    std::string pendingRefreshToken;
    std::vector<OAuthProvider> loads;
    std::vector<OAuthProvider> deletes;
    std::vector<std::string> log;
};

void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }

class SessionRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P (SessionRestore, FollowsTheOrderAndTheExpiryRules)
{
    const auto& c = GetParam();
    MemoryTokenStore store;
    for (const auto& token : c.stored)
        store.records[token.provider] = token;

    const LogReader log;
    const auto session = auth::restoreSession (c.process, store, [] { return now; });

    EXPECT_EQ (session.restored, c.restored);
    EXPECT_EQ (session.provider, c.provider);
    EXPECT_EQ (session.accessToken, c.accessToken);
    EXPECT_EQ (session.pendingRefresh, c.pendingRefresh);
    EXPECT_EQ (session.pendingRefreshToken, c.pendingRefreshToken);
    if (c.pendingRefresh)
    {
        EXPECT_EQ (TokenStorage::providerToString (session.pendingRefreshProvider), c.provider);
    }
    if (! c.process.isUsable() && ! c.provider.empty())
    {
        EXPECT_EQ (session.email, c.provider + "@example.com") << "kept even when not restored";
        EXPECT_EQ (session.userId, c.provider + "-id");
    }

    EXPECT_EQ (store.loads, c.loads);
    EXPECT_EQ (store.deletes, c.deletes);
    EXPECT_EQ (log.lines(), c.log);
}

INSTANTIATE_TEST_SUITE_P (Auth, SessionRestore, testing::Values (
    RestoreCase { "ProcessSessionWinsWithoutReadingTheStore",
                  processSession (true, "process-access"), { record (P::google, now - 10) },
                  true, "discord", "process-access", false, "", {}, {},
                  { "[INFO ] Restoring session from process memory: p***@example.com" } },

    RestoreCase { "ProcessSessionWithTimeLeftIsAdopted",
                  processSession (true, "process-access", now + 61), { record (P::google, now + 3600) },
                  true, "discord", "process-access", false, "", {}, {},
                  { "[INFO ] Restoring session from process memory: p***@example.com" } },

    RestoreCase { "ProcessSessionAboutToExpireFallsBackToTheStore",
                  processSession (true, "process-access", now + 60), { record (P::google, now - 10, "google-refresh") },
                  true, "google", "", true, "google-refresh", { P::google }, {},
                  { "[INFO ] Process session token expired, checking stored credentials",
                    "[INFO ] Found Keychain token for provider: google, email: g***@example.com",
                    "[INFO ] Keychain token expired, will attempt refresh" } },

    RestoreCase { "ProcessSessionWithoutTokenIsIgnored",
                  processSession (true, ""), { record (P::discord, now + 3600) },
                  true, "discord", "discord-access", false, "", { P::google, P::github, P::discord }, {},
                  { "[INFO ] Found Keychain token for provider: discord, email: d***@example.com",
                    "[INFO ] Keychain token still valid (expires in 3600 seconds)" } },

    RestoreCase { "ClearedProcessSessionIsIgnoredAndNothingStoredMeansSignedOut",
                  processSession (false, "stale"), {},
                  false, "", "", false, "", { P::google, P::github, P::discord, P::microsoft }, {}, {} },

    RestoreCase { "FirstRecordDecidesAndAnExpiredOneWithoutRefreshIsDeleted",
                  {}, { record (P::google, now + 60), record (P::discord, now + 3600) },
                  false, "google", "", false, "", { P::google }, { P::google },
                  { "[INFO ] Found Keychain token for provider: google, email: g***@example.com",
                    "[INFO ] Keychain token expired with no refresh token, deleted" } },

    RestoreCase { "SixtySecondsLeftCountsAsExpiredAndARefreshTokenMakesItPending",
                  {}, { record (P::discord, now + 60, "discord-refresh") },
                  true, "discord", "", true, "discord-refresh", { P::google, P::github, P::discord }, {},
                  { "[INFO ] Found Keychain token for provider: discord, email: d***@example.com",
                    "[INFO ] Keychain token expired, will attempt refresh" } },

    RestoreCase { "SixtyOneSecondsLeftIsAdopted",
                  {}, { record (P::microsoft, now + 61, "unused") },
                  true, "microsoft", "microsoft-access", false, "",
                  { P::google, P::github, P::discord, P::microsoft }, {},
                  { "[INFO ] Found Keychain token for provider: microsoft, email: m***@example.com",
                    "[INFO ] Keychain token still valid (expires in 61 seconds)" } },

    RestoreCase { "LongExpiredWithRefreshTokenIsPending",
                  {}, { record (P::discord, 0, "discord-refresh"), record (P::microsoft, now + 3600) },
                  true, "discord", "", true, "discord-refresh", { P::google, P::github, P::discord }, {},
                  { "[INFO ] Found Keychain token for provider: discord, email: d***@example.com",
                    "[INFO ] Keychain token expired, will attempt refresh" } },

    // A GitHub sign-in is stored with a lifetime of 0: its expiry is the time
    // it was saved at, a day before this restart.
    RestoreCase { "GitHubTokenDoesNotExpireAndSurvivesARestart",
                  {}, { record (P::github, now - 86400), record (P::discord, now + 3600) },
                  true, "github", "github-access", false, "", { P::google, P::github }, {},
                  { "[INFO ] Found Keychain token for provider: github, email: g***@example.com",
                    "[INFO ] Keychain token still valid (does not expire)" } },

    RestoreCase { "LifetimeZeroElsewhereWithoutRefreshIsDeletedInTheNextProcess",
                  {}, { record (P::microsoft, now) },
                  false, "microsoft", "", false, "", { P::google, P::github, P::discord, P::microsoft }, { P::microsoft },
                  { "[INFO ] Found Keychain token for provider: microsoft, email: m***@example.com",
                    "[INFO ] Keychain token expired with no refresh token, deleted" } }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
