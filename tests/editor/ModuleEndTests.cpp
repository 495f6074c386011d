// The module's end, as its exit entry point ends the session's work: what
// the user already has or asked for is saved or done within the end's bound
// (a sign-out's removal never dropped), everything else is answered, and no
// lock is left behind for a static to release.

#include "CrossProcessLock.h"
#include "LogReader.h"
#include "ModuleThreads.h"
#include "SessionHarness.h"
#include "SessionModuleEnd.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace moduleendtests
{
namespace
{
using namespace sessiontest;
using namespace std::chrono_literals;
using Access = CredentialLocking::Access;
using Kind = CredentialLocking::Kind;

std::chrono::steady_clock::time_point in (std::chrono::milliseconds ms)
{
    return std::chrono::steady_clock::now() + ms;
}

bool lockIsFree (OAuthProvider provider)
{
    return platform::CrossProcessLock::tryAcquire (CredentialLocking::lockName (provider), 200ms).lock != nullptr;
}

/** Who has the credential's lock when the module ends. */
enum class Holder
{
    anotherHost,                    // another host process, past the end's deadline
    anotherHostLettingGo,           // another host process, which lets go before the end's deadline
    aStepAheadPastTheDeadline       // a step of this process ahead in the lane, stuck in a call past the deadline; free after it
};

struct EndCase
{
    const char* name;
    Kind kind;
    Holder holder;
    std::optional<Access> ranWith;  // nothing: not run
    const char* logged;
};

void PrintTo (const EndCase& c, std::ostream* os) { *os << c.name; }

class AStepWaitingForTheLockAtTheModulesEnd : public testing::TestWithParam<EndCase> {};
} // namespace

TEST_P (AStepWaitingForTheLockAtTheModulesEnd, RunsOnlyWhenTheUserNeedsIt)
{
    const auto& c = GetParam();
    const testsupport::LogReader log;
    const auto clock = std::make_shared<ManualClock>();
    const auto locking = CredentialLocking::acrossProcesses();

    std::unique_ptr<platform::CrossProcessLock> elsewhere;
    if (c.holder != Holder::aStepAheadPastTheDeadline)
    {
        elsewhere = platform::CrossProcessLock::acquire (CredentialLocking::lockName (OAuthProvider::discord), 1s);
        ASSERT_NE (elsewhere, nullptr);
    }

    std::promise<void> comesBack;
    std::promise<void> aheadEntered;
    bool aheadAnswered = c.holder != Holder::aStepAheadPastTheDeadline;
    if (! aheadAnswered)
    {
        locking->run (OAuthProvider::discord, nullptr, Kind::save,
                      [&aheadEntered, cameBack = comesBack.get_future().share()] (const CredentialLocking::Turn&)
                      {
                          aheadEntered.set_value();
                          cameBack.wait_for (10s);
                      },
                      clock, [&aheadAnswered] { aheadAnswered = true; });
        aheadEntered.get_future().wait();
    }

    bool answered = false;
    std::optional<Access> ranWith;
    locking->runFor (OAuthProvider::discord, nullptr, c.kind,
                     [] (const CredentialLocking::Turn& turn) { return std::optional<Access> (turn.access); },
                     std::optional<Access>(), clock,
                     [&] (std::optional<Access> access) { answered = true; ranWith = access; });

    std::thread lettingGo;
    if (c.holder == Holder::anotherHostLettingGo)
        lettingGo = std::thread ([&elsewhere] { std::this_thread::sleep_for (100ms); elsewhere.reset(); });

    // The deadline leaves the lock's turns time to see it free under load.
    const auto started = std::chrono::steady_clock::now();
    CredentialLocking::endAtModuleEnd (in (1500ms));
    EXPECT_LT (std::chrono::steady_clock::now() - started, 5s) << "the end outlasted its deadline";
    if (lettingGo.joinable())
        lettingGo.join();
    if (c.holder == Holder::aStepAheadPastTheDeadline)
        comesBack.set_value();

    ASSERT_TRUE (clock->runPostedUntil ([&] { return answered && aheadAnswered; })) << "the step was never answered";
    EXPECT_EQ (ranWith, c.ranWith);
    if (*c.logged != 0)
    {
        EXPECT_EQ (log.count (c.logged), 1) << log.text();
    }
    elsewhere.reset();
    EXPECT_TRUE (lockIsFree (OAuthProvider::discord)) << "the step's lock outlived it";
}

INSTANTIATE_TEST_SUITE_P (Table, AStepWaitingForTheLockAtTheModulesEnd, testing::Values (
    EndCase { "AReadIsNotRun",                             Kind::read,    Holder::anotherHost,               std::nullopt,               "" },
    EndCase { "ASaveIsNotRunWithoutItsLock",               Kind::save,    Holder::anotherHost,               std::nullopt,               "the sign-in was not saved" },
    EndCase { "ASaveWhoseLockComesByTheDeadlineRuns",      Kind::save,    Holder::anotherHostLettingGo,      Access::held,               "" },
    EndCase { "ARemovalRunsWithoutItsLockAtTheDeadline",   Kind::removal, Holder::anotherHost,               Access::withoutAtModuleEnd, "removed without waiting longer for its lock" },
    EndCase { "ARemovalWhoseLockComesRunsWithIt",          Kind::removal, Holder::anotherHostLettingGo,      Access::held,               "" },
    EndCase { "ASaveThatReachesTheFreeLockLateRunsWithIt", Kind::save,    Holder::aStepAheadPastTheDeadline, Access::held,               "" },
    EndCase { "ARemovalThatReachesTheFreeLockLateTakesIt", Kind::removal, Holder::aStepAheadPastTheDeadline, Access::held,               "" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (ModuleEnd, ALogoutDuringAHeldRefreshFollowedByTheModulesEndLeavesNoStoredRecord)
{
    LaneHarness h;
    PageRequests pages;
    refreshHeldAtTheProvider (h, pages);

    // The user signs out and quits at once: the removal waits for the lock
    // the refresh holds when the module ends.
    h.session->performLogout();
    h.clock->runPosted();
    EXPECT_TRUE (h.credentialKept()) << "the removal ran while the refresh held the lock";

    endSessionStepsAtModuleEnd (in (300ms), in (2000ms));
    h.clock->runPosted();

    EXPECT_FALSE (h.credentialKept()) << "the sign-out was dropped by the module's end";
    EXPECT_TRUE (lockIsFree (OAuthProvider::google));
    EXPECT_EQ (h.view.shown.status, juce::String()) << "the removal was reported as failed";
}

TEST (ModuleEnd, ARestoresRefreshStillAtItsProviderIsAnsweredAndItsLockGoes)
{
    LaneHarness h;
    h.storeGoogle (true);
    h.google->holdRefreshes = true;
    h.start();
    ASSERT_TRUE (h.clock->runPostedUntil ([&h] { return h.google->heldRefreshes.size() == 1; }));
    EXPECT_FALSE (lockIsFree (OAuthProvider::google)) << "the refresh under way does not hold the credential's lock";

    const testsupport::LogReader log;
    endSessionStepsAtModuleEnd (in (300ms), in (1000ms));

    EXPECT_TRUE (lockIsFree (OAuthProvider::google)) << "the lock was left for the module's statics";
    EXPECT_EQ (log.count ("The module is ending: the token refresh for provider: google is not settled"), 1);
    h.clock->runPosted();
    EXPECT_TRUE (h.credentialKept()) << "a refresh not settled changed the stored credential";
}

//==============================================================================
namespace
{
/** A store whose reads of Google stay in the platform until the test lets
    them go (at the latest when it goes), and whose other calls answer. */
class StoreStuckInThePlatform final : public auth::TokenStore
{
public:
    explicit StoreStuckInThePlatform (std::shared_ptr<MemoryTokenStore> storeBehind) : behind (std::move (storeBehind)) {}
    ~StoreStuckInThePlatform() override { letGo(); }

    bool saveToken (const OAuthResult& result, OAuthProvider provider) override { return behind->saveToken (result, provider); }
    bool deleteToken (OAuthProvider provider) override { return behind->deleteToken (provider); }

    auth::TokenRead readToken (OAuthProvider provider) override
    {
        if (provider == OAuthProvider::google)
        {
            ++stuck;
            comesBack.wait();
        }
        return behind->readToken (provider);
    }

    void letGo()
    {
        if (! letGoAlready.exchange (true))
            lettingGo.set_value();
    }

    std::atomic<int> stuck { 0 };

private:
    std::shared_ptr<MemoryTokenStore> behind;
    std::promise<void> lettingGo;
    std::shared_future<void> comesBack { lettingGo.get_future().share() };
    std::atomic<bool> letGoAlready { false };
};

/** Lets the stuck read go, then waits for every thread of the module to end. */
struct LetGoAtTheEnd
{
    StoreStuckInThePlatform& store;

    ~LetGoAtTheEnd()
    {
        store.letGo();
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (backend::ModuleThreads::getInstance().getRunningCount() > 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (5ms);
        EXPECT_EQ (backend::ModuleThreads::getInstance().getRunningCount(), 0) << "a thread of the module outlived the case";
    }
};
} // namespace

TEST (ModuleEnd, AModuleLoadedAgainWhileAStepOfItsEndIsStillStuckOpensAndSignsInAsAFreshOne)
{
    // The last editor of the module opened over a store whose read of Google
    // does not come back; the host closes it and unloads the module, which
    // stays pinned for that read.
    LaneHarness before;
    before.storeGoogle (false);
    const auto stuckStore = std::make_shared<StoreStuckInThePlatform> (before.store);
    const LetGoAtTheEnd letGoAtTheEnd { *stuckStore };
    before.environment.credentialStore = stuckStore;
    before.open();
    ASSERT_TRUE (before.clock->runPostedUntil ([&stuckStore] { return stuckStore->stuck.load() == 1; }));
    before.session.reset();
    endSessionStepsAtModuleEnd (in (100ms), in (200ms));
    EXPECT_EQ (backend::ModuleThreads::getInstance().drain (100ms), 1) << "the stuck read was not left to a pinned module";

    // The module loaded again: an editor opens over a valid record, then the
    // user signs out and in again, with the lock as in a fresh module.
    const testsupport::LogReader log;
    LaneHarness after;
    after.storeGoogle (false);
    after.open();
    ASSERT_TRUE (after.clock->runPostedUntil ([&after] { return after.opened(); }));
    ASSERT_EQ (after.session->getState(), SessionState::connecting) << "the opening's reads were answered \"not run\"";
    after.backend->succeed (verifiedUser());

    after.session->performLogout();
    ASSERT_TRUE (after.clock->runPostedUntil ([&after] { return ! after.credentialKept(); }));
    after.session->onSignInClicked (OAuthProvider::google);
    after.google->answer (signedInAs ("new-token"));
    ASSERT_TRUE (after.clock->runPostedUntil ([&after] { return after.credentialKept(); })) << "the sign-in was not saved";
    EXPECT_EQ (after.store->records[OAuthProvider::google].accessToken, "new-token");
    EXPECT_EQ (log.count ("The module is ending"), 0) << log.text();
}
} // namespace moduleendtests
