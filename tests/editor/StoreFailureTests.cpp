// A credential store that fails, as a real one does (a Secret Service that is
// not running, a Credential Manager that refuses): it is never read as "no
// record". Driven through the session's own wiring without a window or a
// network: the store, the providers and the clock are stand-ins.

#include "LogReader.h"
#include "SessionHarness.h"
#include "SessionTexts.h"
#include "UnmakeableCredentialLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace storefailuretests
{
using namespace sessiontest;

namespace
{
//==============================================================================
struct FailedRemoval
{
    // Names the case in test output through PrintTo.
    const char* name;
    // The store's failure pattern, set only after sign-in so the sign-in's own store work
    // succeeds.
    MemoryTokenStore::Failing failing;
    // Whether the record is gone once the logout has finished.
    bool removed;
};

void PrintTo (const FailedRemoval& f, std::ostream* os) { *os << f.name; }

class LogoutWithAFailingStore : public testing::TestWithParam<FailedRemoval> {};

TEST_P (LogoutWithAFailingStore, TriesOnceMoreAndTellsTheUserWhenTheSignInStays)
{
    const auto& f = GetParam();
    Harness h;
    signedIn (h);
    h.store->failing = f.failing;

    const testsupport::LogReader log;
    // The logout runs with the store already failing.
    h.session->performLogout();

    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    // The process session ends whatever the store did.
    EXPECT_FALSE (h.processSession.valid);
    EXPECT_EQ (h.credentialKept(), ! f.removed);
    // Exactly one retry line in every case: a single refused deletion or unanswered read is
    // absorbed by it, and a second failure is not tried a third time.
    EXPECT_EQ (log.count ("trying again"), 1) << "a failed removal is tried once more, and only once";

    if (f.removed)
    {
        // A removal that succeeded on its retry leaves no status text.
        EXPECT_EQ (h.view.shown.status, juce::String());
        EXPECT_EQ (log.count ("Cleared Keychain token for provider: google"), 1);
    }
    else
    {
        EXPECT_EQ (h.view.shown.status, sessiontexts::signInNotRemovedText()) << "the user is not told";
        EXPECT_EQ (h.view.shown.tone, SignInDisplay::Tone::error);
        EXPECT_EQ (log.linesContaining ("[ERROR] Could not remove the Keychain token for provider: google").size(), 1u);
        // The log line for a record kept as another user's must not appear for a store that
        // failed.
        EXPECT_EQ (log.count ("Kept Keychain token"), 0) << "a failure reported as another user's record";

        // Two ticks pass and the error text remains.
        h.tick (2);
        EXPECT_EQ (h.view.shown.status, sessiontexts::signInNotRemovedText()) << "the text stays until the user acts";
    }
}

// One failure is absorbed by the single retry; two refused deletions, or a store that never
// answers, leave the record stored.
INSTANTIATE_TEST_SUITE_P (Table, LogoutWithAFailingStore, testing::Values (
    FailedRemoval { "ADeletionRefusedOnce", { 0, 0, 1 }, true },
    FailedRemoval { "AReadWithoutAnswerOnce", { 1, 0, 0 }, true },
    FailedRemoval { "ADeletionRefusedTwice", { 0, 0, 2 }, false },
    FailedRemoval { "AStoreThatNeverAnswers", { -1, 0, 0 }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct SilentStore
{
    const char* name;
    // How many store reads get no answer from the moment it is set.
    int readsFailing;       // -1: every one
    // Whether the renewal finally gets a token to resend the page with.
    bool renews;
};

void PrintTo (const SilentStore& c, std::ostream* os) { *os << c.name; }

class ARenewalWhoseStoreDoesNotAnswer : public testing::TestWithParam<SilentStore> {};

TEST_P (ARenewalWhoseStoreDoesNotAnswer, IsTriedAgainAndEndsTheSessionWhenEveryAttemptFailed)
{
    const auto& c = GetParam();
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();
    // Set after sign-in, so only the renewal's reads are affected.
    h.store->failing.reads = c.readsFailing;
    // The provider's one refresh answer rotates both tokens.
    h.google->refreshAnswers = { rotatedTo ("renewed", "refresh-8") };

    PageRequests pages;
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();
    // The first attempt's failure alone does not fail the page request.
    EXPECT_TRUE (pages.failures.empty()) << "the renewal gave up at its first attempt";

    // The second attempt 100 ms later, the third 200 ms after that.
    h.clock->advance (100);
    h.clock->advance (200);

    if (c.renews)
    {
        // With two reads failing, the third attempt's read is answered: the page is resent with
        // "renewed" and the store now holds "refresh-8".
        ASSERT_EQ (pages.sent.size(), 1u);
        EXPECT_EQ (pages.sent[0].token, "renewed");
        EXPECT_EQ (h.session->getState(), SessionState::signedIn);
        EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-8");
        return;
    }

    // With every read failing, the request fails with its own 401.
    EXPECT_EQ (pages.failures, std::vector<int> { 401 }) << "the refused request fails with its own error";
    EXPECT_EQ (h.session->getState(), SessionState::signedOut) << "the session stayed signed in without a token";
    EXPECT_FALSE (user->isSignedIn());
    EXPECT_EQ (h.view.shown.status, juce::String ("Your sign-in could not be read from this computer. It is kept and tried again next time, or you can sign in now."));
    // No refresh token was ever read, so the provider was never asked.
    EXPECT_TRUE (h.google->refreshTokensSeen.empty());
    EXPECT_TRUE (h.credentialKept()) << "an unread store was taken for a credential that is gone";
    // The process session holds no token that the failed renewal left behind.
    EXPECT_FALSE (h.processSession.valid) << "the process session kept a token that no longer works";
}

INSTANTIATE_TEST_SUITE_P (Table, ARenewalWhoseStoreDoesNotAnswer, testing::Values (
    SilentStore { "Ever", -1, false },
    SilentStore { "UntilTheThirdAttempt", 2, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** From when it is switched on, every second read gets no answer: a
    renewal's read of the record is answered, the settling of the provider's
    answer that follows is not. */
class SettlingUnanswered final : public auth::TokenStore
{
public:
    // Wraps a MemoryTokenStore shared with the harness, so h.store's records and credentialKept
    // still see what passes through.
    explicit SettlingUnanswered (std::shared_ptr<MemoryTokenStore> storeBehind) : behind (std::move (storeBehind)) {}

    bool saveToken (const OAuthResult& result, OAuthProvider provider) override { return behind->saveToken (result, provider); }
    bool deleteToken (OAuthProvider provider) override { return behind->deleteToken (provider); }

    auth::TokenRead readToken (OAuthProvider provider) override
    {
        // readsSince counts only while on, since the && stops before ++ otherwise; the first read
        // after switching on has count 1 and passes, the second has count 2 and fails, the third
        // passes. A renewal reads, then settles: reads 1 and 2, 3 and 4, 5 and 6, so each settling
        // fails.
        if (on && ++readsSince % 2 == 0)
        {
            auth::TokenRead unanswered;
            // A failed answer, which callers must not take for an absent record.
            unanswered.answer = auth::TokenRead::Answer::failed;
            return unanswered;
        }
        return behind->readToken (provider);
    }

    // Atomic because reads may come from the lanes' threads while the test sets it.
    std::atomic<bool> on { false };

private:
    std::shared_ptr<MemoryTokenStore> behind;
    std::atomic<int> readsSince { 0 };
};

struct MidWorkStoreFailure
{
    const char* name;
    void (*setUp) (Harness&);                   // before the user signs in
    // Returns a guard, such as NoModuleThreads, that keeps the failure in force while the test
    // holds it; null where the failure is only a setting.
    std::shared_ptr<void> (*fail) (Harness&);   // the store fails from then on, while what it gives lives
    // The text expected after "Token refresh failed: " on each attempt.
    std::string detail;                         // the failure in the log
};

void PrintTo (const MidWorkStoreFailure& f, std::ostream* os) { *os << f.name; }

void inPlace (Harness&) {}
// Credential steps then run in the lanes under the cross-process lock, which NoModuleThreads and
// UnmakeableCredentialLocks act on.
void inTheLanes (Harness& h) { h.environment.credentialLocking = CredentialLocking::acrossProcesses(); }
// Only the environment's store is replaced; h.store stays the one behind the wrapper.
void settlingUnanswered (Harness& h) { h.environment.credentialStore = std::make_shared<SettlingUnanswered> (h.store); }

class ASessionWhoseStoreFailsMidWork : public testing::TestWithParam<MidWorkStoreFailure> {};

TEST_P (ASessionWhoseStoreFailsMidWork, EndsInTheUsersWordsAndLogsTheDetail)
{
    const auto& f = GetParam();
    Harness h;
    // Applied before sign-in so the whole session runs on that wiring.
    f.setUp (h);
    signedIn (h);
    const auto user = h.session->getUser();

    const testsupport::LogReader log;
    // Held until the test ends, so the failure lasts through all three attempts.
    const auto failing = f.fail (h);
    PageRequests pages;
    pages.send (user);
    pages.refuseAll();

    // The renewal's three attempts: the second 100 ms after the first, the
    // third 200 ms after that.
    const auto attemptsFailed = [&log] (int count) { return [&log, count] { return log.count ("Token refresh failed: ") == count; }; };
    ASSERT_TRUE (h.clock->runPostedUntil (attemptsFailed (1))) << log.text();
    h.clock->advance (100);
    ASSERT_TRUE (h.clock->runPostedUntil (attemptsFailed (2))) << log.text();
    h.clock->advance (200);
    // The third failure ends the session.
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.session->getState() == SessionState::signedOut; })) << log.text();

    EXPECT_EQ (h.view.shown.status, juce::String ("Your sign-in could not be read from this computer. It is kept and tried again next time, or you can sign in now."));
    // Each of the three attempts logs the same detail.
    EXPECT_EQ (log.count ("Token refresh failed: " + f.detail), 3) << log.text();
    EXPECT_TRUE (h.credentialKept()) << "a credential nobody could settle with was deleted";
}

INSTANTIATE_TEST_SUITE_P (Table, ASessionWhoseStoreFailsMidWork, testing::Values (
    MidWorkStoreFailure { "AStoreThatDoesNotAnswer", inPlace,
                          [] (Harness& h) { h.store->failing.reads = -1; return std::shared_ptr<void>(); },
                          "The credential store could not be read" },
    MidWorkStoreFailure { "NoThreadForItsSteps", inTheLanes,
                          [] (Harness&) { return std::shared_ptr<void> (std::make_shared<NoModuleThreads>()); },
                          "The stored credential could not be read (no thread, or the module is ending)" },
    MidWorkStoreFailure { "ALockThatCannotBeMade", inTheLanes,
                          [] (Harness&) { return std::shared_ptr<void> (std::make_shared<UnmakeableCredentialLocks>()); },
                          "The stored credential's lock could not be made" },
    MidWorkStoreFailure { "ARefusalThatCannotBeSettled", settlingUnanswered,
                          [] (Harness& h)
                          {
                              // One invalid_grant refusal per attempt, each of which must then be
                              // settled in the store.
                              h.google->refreshAnswers.assign (3, failedWith ("invalid_grant", true));
                              // The cast finds the SettlingUnanswered that settlingUnanswered put
                              // in the environment; switching it on after sign-in makes every
                              // settling read fail.
                              std::static_pointer_cast<SettlingUnanswered> (h.environment.credentialStore)->on = true;
                              return std::shared_ptr<void>();
                          },
                          "The refresh could not be settled with the credential store" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (RestoreWithABusyCredential, SaysInTheUsersWordsThatItIsBusyElsewhereAndTriedAgain)
{
    /** Another window or host keeps the credential locked past every bound. */
    class BusyElsewhere final : public CredentialLocking
    {
    public:
        // Every locked step is told at once that the credential is busy, then its after runs; no
        // lock is ever held.
        void run (OAuthProvider, Held, Kind, Step step, std::shared_ptr<SessionClock>, After after) override
        {
            step (Turn { Access::busy, nullptr });
            after();
        }
        // Steps run aside are told the credential is held.
        void runAside (OAuthProvider, Step step, std::shared_ptr<SessionClock>, After after) override
        {
            step (Turn { Access::held, nullptr });
            after();
        }
        // Nothing can be held from tryNow.
        Held tryNow (OAuthProvider) override { return nullptr; }
    };

    Harness h;
    h.environment.credentialLocking = std::make_shared<BusyElsewhere>();
    // A record is stored before the opening, so the restore has something to read.
    h.storeGoogle (true);
    h.start();
    // The clock moves on so any retries the restore schedules run before the outcome is checked.
    h.clock->advance (100);
    h.clock->advance (200);

    EXPECT_EQ (h.session->getState(), SessionState::signedOut);
    EXPECT_EQ (h.view.shown.status,
               juce::String ("Your sign-in is busy in another window or host. It is kept and tried again next time, or you can sign in now."));
    // The lock's internal wording must not reach the user.
    EXPECT_FALSE (h.view.shown.status.contains ("locked by another step"));
    // A busy credential is kept, not deleted.
    EXPECT_TRUE (h.credentialKept());
}

//==============================================================================
struct UnmakeableLockCase
{
    const char* name;
    void (*act) (Harness&);
    // The session state expected once the step has answered.
    SessionState endsIn;
    juce::String status;
    // Whether a record is stored at the end.
    bool credentialStored;
};

void PrintTo (const UnmakeableLockCase& c, std::ostream* os) { *os << c.name; }

class AStepWhoseLockCannotBeMade : public testing::TestWithParam<UnmakeableLockCase> {};

TEST_P (AStepWhoseLockCannotBeMade, IsToldFromABusyLockLoggedOnceAndGoesOnAsForAFailedStore)
{
    const auto& c = GetParam();
    Harness h;
    // Cross-process locking, so each credential step asks for the lock that cannot be made.
    h.environment.credentialLocking = CredentialLocking::acrossProcesses();

    // In force for the whole test.
    const UnmakeableCredentialLocks unmakeable;
    const testsupport::LogReader log;
    const auto started = std::chrono::steady_clock::now();
    c.act (h);

    // Until the step has answered: its line after the store step.
    ASSERT_TRUE (h.clock->runPostedUntil ([&log]
    {
        // The save or the removal logs its line only after the lock's outcome, so either line
        // means the step answered.
        return log.count ("Saved token to Keychain for google: ") + log.count ("Could not remove the Keychain token for provider: google") > 0;
    })) << log.text();

    // A lock that cannot be made must not be waited for like a busy one.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5)) << "the step waited for a lock that cannot be made";
    // Logged once per step, not per try.
    EXPECT_EQ (log.count ("The lock of the stored credential could not be made"), 1) << log.text();
    EXPECT_EQ (log.count ("locked by another step"), 0) << "blamed on another step";
    EXPECT_EQ (h.session->getState(), c.endsIn);
    EXPECT_EQ (h.view.shown.status, c.status);
    EXPECT_EQ (h.credentialKept(), c.credentialStored) << "a credential was written without its lock";
}

INSTANTIATE_TEST_SUITE_P (Table, AStepWhoseLockCannotBeMade, testing::Values (
    UnmakeableLockCase { "ASignInsSave",
                         [] (Harness& h)
                         {
                             signedOut (h);
                             h.session->onSignInClicked (OAuthProvider::google);
                             // The sign-in goes on connecting with its token, but nothing is
                             // stored without the lock.
                             h.google->answer (signedInAs ("fresh-token"));
                         },
                         SessionState::connecting, juce::String ("Connecting to server... 20s"), false },
    UnmakeableLockCase { "ALogoutsRemoval",
                         [] (Harness& h)
                         {
                             signedIn (h);
                             // The logout ends signed out while the record stays, with the
                             // not-removed text.
                             h.session->performLogout();
                         },
                         SessionState::signedOut, sessiontexts::signInNotRemovedText(), true }),
    [] (const auto& info) { return std::string (info.param.name); });

struct UnsavedAnswer
{
    const char* name;
    // With 1, the first refresh's save is refused and its retry at the next renewal succeeds; with
    // 2, that retry is refused as well, and the save of the second answer, the third save,
    // succeeds.
    int savesRefused;      // the first refresh's save, then the retry at the next renewal
};

void PrintTo (const UnsavedAnswer& u, std::ostream* os) { *os << u.name; }

class ARotatedAnswerWhoseSaveFailed : public testing::TestWithParam<UnsavedAnswer> {};

TEST_P (ARotatedAnswerWhoseSaveFailed, IsKeptForItsUserAndItsRefreshTokenSpentNext)
{
    Harness h;
    signedIn (h);
    const auto user = h.session->getUser();

    // The provider rotates: "refresh-7" is spent by the first refresh.
    h.store->failing.saves = GetParam().savesRefused;
    // One rotated answer per renewal.
    h.google->refreshAnswers = { rotatedTo ("renewed", "refresh-8"), rotatedTo ("renewed-again", "refresh-9") };

    PageRequests pages;
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();

    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed");
    // The process session uses the renewed token though the store still holds "refresh-7".
    EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-7") << "the store refused the save";
    EXPECT_EQ (h.processSession.accessToken, "renewed");

    // The renewed token is refused in turn: the next refresh spends the
    // rotated refresh token, never the spent one the store still held.
    pages.sent.clear();
    pages.send (user);
    pages.refuseAll();
    h.clock->runPosted();

    // The second refresh spends "refresh-8", the kept rotated token, not the store's "refresh-7".
    EXPECT_EQ (h.google->refreshTokensSeen, (std::vector<std::string> { "refresh-7", "refresh-8" }));
    ASSERT_EQ (pages.sent.size(), 1u);
    EXPECT_EQ (pages.sent[0].token, "renewed-again");
    EXPECT_EQ (h.session->getState(), SessionState::signedIn);
    EXPECT_EQ (h.store->records[OAuthProvider::google].accessToken, "renewed-again");
    EXPECT_EQ (h.store->records[OAuthProvider::google].refreshToken, "refresh-9");
    // Both cases end with the second answer stored under the same user.
    EXPECT_EQ (h.store->records[OAuthProvider::google].userId, "user-7");
}

INSTANTIATE_TEST_SUITE_P (Table, ARotatedAnswerWhoseSaveFailed, testing::Values (
    UnsavedAnswer { "SavedAtTheNextRenewal", 1 },
    UnsavedAnswer { "StillUnsavedAtTheNextRenewal", 2 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
} // namespace storefailuretests
