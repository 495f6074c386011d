#include "CredentialLocking.h"

#include "CrossProcessLock.h"
#include "DiscordSecretLoad.h"
#include "Logger.h"
#include "ProviderResults.h"
#include "StepLanes.h"
#include "TokenStorage.h"
#include "TokenStore.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace
{
using LockFailure = platform::CrossProcessLock::Failure;

/** The locks steps keep beyond their own run (a refresh's, until its answer
    is settled), known to the exit entry point, which lets go of them. Holds
    only weak pointers: it releases nothing when it goes. */
struct KeptLocks
{
    std::mutex mutex;
    std::vector<std::weak_ptr<CredentialLocking::Hold>> holds;

    void add (const CredentialLocking::Held& held)
    {
        const std::scoped_lock lock (mutex);
        holds.erase (std::remove_if (holds.begin(), holds.end(), [] (const auto& h) { return h.expired(); }), holds.end());
        holds.push_back (held);
    }

    std::vector<CredentialLocking::Held> all()
    {
        const std::scoped_lock lock (mutex);
        std::vector<CredentialLocking::Held> alive;
        for (const auto& weak : holds)
            if (auto held = weak.lock())
                alive.push_back (std::move (held));
        holds.clear();
        return alive;
    }
};

KeptLocks& keptLocks()
{
    static KeptLocks kept;
    return kept;
}

StepLanes& credentialLanes()
{
    static StepLanes lanes ("A step over the stored credential");
    return lanes;
}

class AcrossProcesses final : public CredentialLocking
{
public:
    void run (OAuthProvider provider, Held held, Kind kind, Step step, std::shared_ptr<SessionClock> clock, After after) override
    {
        const auto askedAt = std::chrono::steady_clock::now();
        const auto shared = std::make_shared<Step> (std::move (step));

        StepLanes::Step laneStep;
        laneStep.atModuleEnd = kind == Kind::read ? StepLanes::AtModuleEnd::dropped : StepLanes::AtModuleEnd::runs;
        laneStep.answer = [clock, after = std::move (after)]() mutable { clock->post (std::move (after)); };

        // A read waits for the lock no longer than its bound from when it
        // was asked, behind whatever steps of this process are ahead of it:
        // one still queued then (behind a write that waits for another
        // process) is answered busy in its place. The writes keep their
        // order, however long they wait.
        if (kind == Kind::read)
        {
            laneStep.startBy = askedAt + std::chrono::milliseconds (lockWaitMs());
            laneStep.ifLate = [shared]
            {
                Logger::getInstance().warn ("The stored credential stayed busy with another step of this process for too long");
                (*shared) (Turn { Access::busy, nullptr });
            };
        }

        // A step handed a lock already held runs at once: the steps queued in
        // the lane may be waiting for that very lock.
        const bool aside = held != nullptr;
        laneStep.run = [name = lockName (provider), held = std::move (held), kind, askedAt, shared] (const StepLanes::Turn& laneTurn) mutable
        {
            runStep (name, std::move (held), kind, askedAt, *shared, laneTurn);
        };

        if (aside)
            credentialLanes().runAside (std::move (laneStep));
        else
            credentialLanes().post (lockName (provider), std::move (laneStep));
    }

    void runAside (OAuthProvider, Step step, std::shared_ptr<SessionClock> clock, After after) override
    {
        StepLanes::Step laneStep;
        laneStep.answer = [clock, after = std::move (after)]() mutable { clock->post (std::move (after)); };
        laneStep.run = [step = std::move (step)] (const StepLanes::Turn&) { step (Turn { Access::held, nullptr }); };
        credentialLanes().runAside (std::move (laneStep));
    }

    Held tryNow (OAuthProvider provider) override
    {
        auto lock = platform::CrossProcessLock::acquire (lockName (provider), std::chrono::milliseconds (0));
        return lock != nullptr ? std::make_shared<Hold> (std::move (lock)) : nullptr;
    }

private:
    static void runStep (const std::string& name, Held held, Kind kind, std::chrono::steady_clock::time_point askedAt,
                         const Step& step, const StepLanes::Turn& laneTurn)
    {
        const auto turn = held != nullptr ? Turn { Access::held, std::move (held) } : take (name, kind, askedAt, laneTurn);
        if (! turn.has_value())
            return;     // not run: the module is ending

        if (turn->held != nullptr)
            turn->held->stepStarts();
        step (*turn);
        if (turn->held != nullptr)
        {
            turn->held->stepEnds();
            // Kept by the step for a step that follows: the exit entry point
            // must be able to let go of it.
            if (turn->held.use_count() > 1)
                keptLocks().add (turn->held);
        }
    }

    /** The lock for a step of kind asked at askedAt, waited for in turns
        that the module's end cuts short; nothing when the step is not to
        run. */
    static std::optional<Turn> take (const std::string& name, Kind kind, std::chrono::steady_clock::time_point askedAt,
                                     const StepLanes::Turn& laneTurn)
    {
        using namespace std::chrono;
        auto& log = Logger::getInstance();

        // A read waits what is left of its bound since it was asked. A write
        // waits until the lock comes: it must not go without it, and the
        // longest holder lets go within lockWaitMs. The module's end ends
        // the wait.
        const auto readWait = std::max (milliseconds (0), duration_cast<milliseconds> (askedAt + milliseconds (lockWaitMs()) - steady_clock::now()));
        const auto wait = kind == Kind::read ? readWait : duration_cast<milliseconds> (hours (24));
        auto attempt = platform::CrossProcessLock::tryAcquireUnless (name, wait, [&laneTurn] { return laneTurn.mustStopWaiting(); });

        // A write that the module's end stopped (or that came to the lock
        // after the end's deadline) tries once more without waiting before
        // it goes without the lock or is not run.
        if (attempt.failure == LockFailure::heldByAnother && kind != Kind::read && laneTurn.mustStopWaiting())
            attempt = platform::CrossProcessLock::tryAcquire (name, milliseconds (0));

        switch (attempt.failure)
        {
            case LockFailure::none:
                return Turn { Access::held, std::make_shared<Hold> (std::move (attempt.lock)) };

            case LockFailure::cannotMake:
                log.error ("The lock of the stored credential could not be made; the step goes on as for a store that does not answer");
                return Turn { Access::cannotMake, nullptr };

            case LockFailure::heldByAnother:
                break;
        }

        if (! laneTurn.moduleEnding())
        {
            log.warn ("The stored credential stayed locked by another step for too long");
            return Turn { Access::busy, nullptr };
        }

        switch (kind)
        {
            case Kind::removal:
                log.warn ("The module is ending: the stored credential is removed without waiting longer for its lock");
                return Turn { Access::withoutAtModuleEnd, nullptr };
            case Kind::save:
                log.warn ("The module is ending: the sign-in was not saved, its lock could not be had in time");
                return std::nullopt;
            case Kind::read:
                break;
        }
        return std::nullopt;
    }
};
} // namespace

//==============================================================================
CredentialLocking::Hold::Hold() = default;

CredentialLocking::Hold::Hold (std::unique_ptr<platform::CrossProcessLock> l) : lock (std::move (l)) {}

CredentialLocking::Hold::~Hold() = default;

void CredentialLocking::Hold::release()
{
    std::unique_ptr<platform::CrossProcessLock> letGo;
    {
        const std::scoped_lock guard (mutex);
        if (stepsRunning.load() == 0)
            letGo = std::move (lock);
    }
}

bool CredentialLocking::ifUnlocked (OAuthProvider provider, const std::function<void()>& fn)
{
    const auto held = tryNow (provider);
    if (held == nullptr)
        return false;
    fn();
    return true;
}

namespace
{
std::atomic<int> lockWaitForTesting { 0 };
} // namespace

void CredentialLocking::setLockWaitForTesting (int ms) noexcept
{
    lockWaitForTesting = ms;
}

int CredentialLocking::lockWaitMs() noexcept
{
    if (const auto forTesting = lockWaitForTesting.load(); forTesting > 0)
        return forTesting;

    constexpr auto secretWait = std::chrono::duration_cast<std::chrono::milliseconds> (auth::DiscordSecretLoad::waitBound);

    // The read (a record, and a save of tokens kept unsaved), the provider's
    // two requests after the secret, and the settling (a read and a save).
    return 4 * auth::credentialStoreCallBoundMs + static_cast<int> (secretWait.count())
         + 2 * auth::providerRequestTimeoutMs + 1000;
}

namespace
{
struct LockNamePrefix
{
    std::mutex mutex;
    std::string prefix;
};

LockNamePrefix& lockNamePrefix()
{
    static LockNamePrefix shared;
    return shared;
}
} // namespace

std::string CredentialLocking::lockName (OAuthProvider provider)
{
    auto& shared = lockNamePrefix();
    const std::scoped_lock lock (shared.mutex);
    return shared.prefix + "credential." + TokenStorage::providerToString (provider);
}

void CredentialLocking::setLockNamePrefixForTesting (std::string prefix)
{
    auto& shared = lockNamePrefix();
    const std::scoped_lock lock (shared.mutex);
    shared.prefix = std::move (prefix);
}

std::string CredentialLocking::lockNamePrefixForTesting()
{
    auto& shared = lockNamePrefix();
    const std::scoped_lock lock (shared.mutex);
    return shared.prefix;
}

std::shared_ptr<CredentialLocking> CredentialLocking::acrossProcesses()
{
    static const auto locking = std::make_shared<AcrossProcesses>();
    return locking;
}

void CredentialLocking::endAtModuleEnd (std::chrono::steady_clock::time_point deadline)
{
    credentialLanes().endAtModuleEnd (deadline);
    releaseKeptLocks();
}

void CredentialLocking::releaseKeptLocks()
{
    for (const auto& held : keptLocks().all())
        held->release();
}
