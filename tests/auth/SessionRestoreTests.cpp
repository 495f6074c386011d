/*
 * Checks auth::restoreSession against a TokenStore kept in memory and a clock fixed at now, one
 * RestoreCase at a time. Each case gives a process session and the stored records, then expects
 * the restored session, the exact order of store reads and deletes, and the exact log lines. The
 * loads lists show the order the restore reads providers in: google, github, discord, microsoft,
 * stopping at the first record it finds or the first read that fails. A usable process session is
 * taken without reading the store. One that has 60 seconds or less left makes the restore read
 * only its own provider's record.
 */
#include "LogReader.h"
#include "SessionRestore.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

namespace
{
using testsupport::LogReader;

// The clock the restore is given always returns this, so every expiry in the cases is written as
// now plus or minus seconds: now + 60 is 60 seconds left.
constexpr std::int64_t now = 1'000'000;     // long past, so the wall clock would call everything expired

/** The restore's store, kept in memory. Its calls take a lock, as any store
    the session calls from its steps' threads must be safe there; the test
    sets and reads its members while no restore runs. */
class MemoryTokenStore : public auth::TokenStore
{
public:
    // One record per provider; a second stored token for the same provider replaces the first when
    // the test fills the map.
    std::map<OAuthProvider, StoredToken> records;
    std::set<OAuthProvider> unreadable;     // the store gives no answer for these
    // Every readToken and deleteToken call appends here in call order, so the cases can check that
    // the restore reads, and also rereads, providers in the order expected.
    std::vector<OAuthProvider> loads;
    std::vector<OAuthProvider> deletes;

    bool saveToken (const OAuthResult&, OAuthProvider) override
    {
        // Any save during a restore fails the test, yet the test keeps running.
        ADD_FAILURE() << "the restore never saves";
        return false;
    }

    // A provider marked unreadable answers failed even if a record exists. With neither mark nor
    // record, the read keeps its default answer, which the cases log as "gone".
    auth::TokenRead readToken (OAuthProvider provider) override
    {
        const std::scoped_lock lock (mutex);
        loads.push_back (provider);
        auth::TokenRead read;
        if (unreadable.count (provider) != 0)
        {
            read.answer = auth::TokenRead::Answer::failed;
        }
        else if (const auto found = records.find (provider); found != records.end())
        {
            read.answer = auth::TokenRead::Answer::found;
            read.record = found->second;
        }
        return read;
    }

    // Erases as well as records the call, so any later read in the same restore finds nothing; it
    // reports success every time.
    bool deleteToken (OAuthProvider provider) override
    {
        const std::scoped_lock lock (mutex);
        deletes.push_back (provider);
        records.erase (provider);
        return true;
    }

private:
    std::mutex mutex;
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

// Changes only the user id, so a record can belong to another user or to none.
StoredToken ofUser (StoredToken token, std::string userId)
{
    token.userId = std::move (userId);
    return token;
}

/** A Discord session of the user whose Discord record record() makes. */
ProcessSession processSession (bool valid, std::string accessToken, std::int64_t expiresAt = 0, std::string userId = "discord-id")
{
    ProcessSession session;
    session.provider = "discord";
    session.accessToken = std::move (accessToken);
    session.userId = std::move (userId);
    session.email = "process@example.com";
    // False makes a cleared session, which the cases expect the restore to ignore even when it
    // still holds a token.
    session.valid = valid;
    session.expiresAt = expiresAt;
    return session;
}

using P = OAuthProvider;

// The inputs come first, then the expectations. The unreadable set comes last with a default, so
// only the case about a failing store has to give it.
struct RestoreCase
{
    const char* name;
    ProcessSession process;
    std::vector<StoredToken> stored;

    // Whether the session counts as signed in; a pending refresh also counts, as the refresh cases
    // show.
    bool restored;
    std::string provider;
    std::string accessToken;
    bool pendingRefresh;
    std::string pendingRefreshToken;
    std::vector<OAuthProvider> loads;
    std::vector<OAuthProvider> deletes;
    std::vector<std::string> log;
    std::set<OAuthProvider> unreadable = {};
};

void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }

class SessionRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P (SessionRestore, FollowsTheOrderAndTheExpiryRules)
{
    const auto& c = GetParam();
    MemoryTokenStore store;
    for (const auto& token : c.stored)
        store.records[token.provider] = token;
    store.unreadable = c.unreadable;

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

// The cases pin the edges. With a refresh token, 60 seconds left is pending and 61 is adopted.
// Without one, an expired record is reread and deleted. A github record counts as never expiring,
// even one saved a day earlier. A microsoft record expiring exactly now is deleted. A record
// without a user id is deleted and signs out. A google read that fails stops the restore before it
// reads discord, and nothing is deleted. Log emails keep only their first letter, as in
// p***@example.com.
INSTANTIATE_TEST_SUITE_P (Auth, SessionRestore, testing::Values (
    RestoreCase { "ProcessSessionWinsWithoutReadingTheStore",
                  processSession (true, "process-access"), { record (P::google, now - 10) },
                  true, "discord", "process-access", false, "", {}, {},
                  { "[INFO ] Restoring session from process memory: p***@example.com" } },

    RestoreCase { "ProcessSessionWithTimeLeftIsAdopted",
                  processSession (true, "process-access", now + 61), { record (P::google, now + 3600) },
                  true, "discord", "process-access", false, "", {}, {},
                  { "[INFO ] Restoring session from process memory: p***@example.com" } },

    // A process session whose token runs out restores its own user only.
    RestoreCase { "ProcessSessionAboutToExpireRefreshesItsOwnUsersRecord",
                  processSession (true, "process-access", now + 60),
                  { record (P::google, now + 3600), record (P::discord, now - 10, "discord-refresh") },
                  true, "discord", "", true, "discord-refresh", { P::discord }, {},
                  { "[INFO ] Process session token expired, checking the stored credential of its user",
                    "[INFO ] Found Keychain token for provider: discord, email: d***@example.com",
                    "[INFO ] Keychain token expired, will attempt refresh" } },

    RestoreCase { "ProcessSessionAboutToExpireTakesItsOwnRecordRenewedElsewhere",
                  processSession (true, "process-access", now + 60), { record (P::discord, now + 3600) },
                  true, "discord", "discord-access", false, "", { P::discord }, {},
                  { "[INFO ] Process session token expired, checking the stored credential of its user",
                    "[INFO ] Found Keychain token for provider: discord, email: d***@example.com",
                    "[INFO ] Keychain token still valid (expires in 3600 seconds)" } },

    RestoreCase { "ProcessSessionAboutToExpireLeavesAnotherUsersRecordAndSignsOut",
                  processSession (true, "process-access", now + 60),
                  { record (P::google, now + 3600), ofUser (record (P::discord, now + 3600), "someone-else") },
                  false, "", "", false, "", { P::discord }, {},
                  { "[INFO ] Process session token expired, checking the stored credential of its user",
                    "[INFO ] Keychain token for provider: discord is another user's, showing login screen" } },

    RestoreCase { "ProcessSessionAboutToExpireWithItsRecordGoneSignsOut",
                  processSession (true, "process-access", now + 60), { record (P::google, now + 3600) },
                  false, "", "", false, "", { P::discord }, {},
                  { "[INFO ] Process session token expired, checking the stored credential of its user",
                    "[INFO ] Keychain token for provider: discord is gone, showing login screen" } },

    RestoreCase { "ProcessSessionWithoutUserIsIgnored",
                  processSession (true, "process-access", 0, ""), { record (P::github, now) },
                  true, "github", "github-access", false, "", { P::google, P::github }, {},
                  { "[INFO ] Found Keychain token for provider: github, email: g***@example.com",
                    "[INFO ] Keychain token still valid (does not expire)" } },

    // Nothing could tell a record without a user from another user's.
    RestoreCase { "ARecordWithoutAUserIsDeletedAndSignsOut",
                  {}, { ofUser (record (P::google, now + 3600), ""), record (P::discord, now + 3600) },
                  false, "", "", false, "", { P::google, P::google }, { P::google },
                  { "[INFO ] Found Keychain token for provider: google, email: g***@example.com",
                    "[INFO ] Keychain token without a user id, deleted" } },

    RestoreCase { "AStoreThatDoesNotAnswerSignsOutAndDeletesNothing",
                  {}, { record (P::google, now + 60), record (P::discord, now + 3600) },
                  false, "", "", false, "", { P::google }, {},
                  { "[WARN ] Keychain token for provider: google could not be read, showing login screen" },
                  { P::google } },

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
                  false, "google", "", false, "", { P::google, P::google }, { P::google },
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
                  false, "microsoft", "", false, "", { P::google, P::github, P::discord, P::microsoft, P::microsoft }, { P::microsoft },
                  { "[INFO ] Found Keychain token for provider: microsoft, email: m***@example.com",
                    "[INFO ] Keychain token expired with no refresh token, deleted" } }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace
