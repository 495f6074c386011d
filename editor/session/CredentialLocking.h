#pragma once

#include "OAuthProvider.h"
#include "SessionClock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform
{
class CrossProcessLock;
}

/** Where the steps that read a provider's stored credential and then write it
    run: one at a time on the machine, every editor and host process
    included, so that none reads a record another is about to replace or
    delete (two processes that refresh one rotating token: the second is
    refused, and its refusal would delete what the first just saved).

    The real one (acrossProcesses) runs each step in the credential's lane
    (StepLanes: in the order this process asked for them, on a thread of the
    module) under the cross-process lock "credential.<provider>", never on
    the message thread; then posts what follows to the message thread
    through the session's clock. Tests of the session's transitions run the
    steps in place, with nothing to wait for.

    Every step is answered: after runs once, whether the step ran or not (no
    thread, the module's end); runFor hands ifNotRun to a step that did not
    run. A read is answered within lockWaitMs of being asked, busy when the
    lock or the steps of this process ahead of it took that long. No stored
    credential is written without its lock: a save waits for it until it
    comes or the module ends, behind the writes asked before it, and at the
    module's end a removal the user asked for (a sign-out's, an account
    deletion's) goes on without it rather than be dropped, after one last
    try, as the log says.

    A step that must hold the lock across a wait of its own (a refresh's
    request to the provider) keeps its Held, and hands it to the step that
    ends it. The exit entry point lets go of every lock kept so
    (releaseKeptLocks): none is left for a static to release.

    Any thread; run is called on the message thread. */
class CredentialLocking
{
public:
    /** The lock, while held; kept by whatever holds a copy of its Held. */
    class Hold
    {
    public:
        /** No lock: for steps that run in place, where nothing else runs. */
        Hold();
        explicit Hold (std::unique_ptr<platform::CrossProcessLock> lock);
        ~Hold();

        /** Lets go of the lock now (the module's end), unless a step runs
            with it. */
        void release();

        /** A step runs with the lock from one to the other. */
        void stepStarts() noexcept { ++stepsRunning; }
        void stepEnds() noexcept { --stepsRunning; }

    private:
        std::mutex mutex;
        std::unique_ptr<platform::CrossProcessLock> lock;
        std::atomic<int> stepsRunning { 0 };    // steps running with it now: not let go under them
    };
    using Held = std::shared_ptr<Hold>;

    /** What a step is, for its wait and for the module's end. */
    enum class Kind
    {
        read,       ///< waits up to lockWaitMs from when it was asked, for the lock and the steps ahead of it, then runs busy; dropped at the module's end
        save,       ///< a write: waits until the lock comes or the module ends, and runs only with it
        removal     ///< a sign-out's or deletion's removal: waits as a save; at the module's end it runs by the end's deadline, without the lock if one try without waiting does not get it
    };

    /** How a step stands with the lock. */
    enum class Access
    {
        held,               ///< the lock is held (or, in place, nothing else runs)
        busy,               ///< another holder kept it, or steps of this process ahead of it took, past lockWaitMs
        cannotMake,         ///< the system would not make the lock: as a store that does not answer
        withoutAtModuleEnd  ///< a removal at the module's end, which goes on without it
    };

    struct Turn
    {
        Access access = Access::busy;
        Held held;      // set with Access::held

        /** The step may read and write the record. */
        bool proceeds() const noexcept { return access == Access::held || access == Access::withoutAtModuleEnd; }
    };

    /** step runs on its thread with its Turn; then after runs on the message
        thread, through clock, whether step ran or not. step must not throw
        (one that does is logged); after is handed to the clock as it is (its
        caller makes it check that its target lives). */
    using Step = std::function<void (const Turn& turn)>;
    using After = std::function<void()>;

    virtual ~CredentialLocking() = default;

    /** step in the credential's lane, under the lock of kind's wait; with held
        (a lock already taken) at once on a thread of its own. */
    virtual void run (OAuthProvider provider, Held held, Kind kind, Step step,
                      std::shared_ptr<SessionClock> clock, After after) = 0;

    /** step at once on a thread of its own, without the lock (the Turn says
        held) and behind no step of this process: for a read that must not
        wait for any holder (the restore of an editor that opens: a record in
        use elsewhere reads as it stands). */
    virtual void runAside (OAuthProvider provider, Step step, std::shared_ptr<SessionClock> clock, After after) = 0;

    /** The lock when nobody holds it now, else null: never waits (for a
        step that must not wait for another holder, such as the restore's
        removal of a dead record, which leaves a record in use to it). */
    virtual Held tryNow (OAuthProvider provider) = 0;

    /** fn run at once under provider's lock when tryNow has it; whether it
        ran. */
    bool ifUnlocked (OAuthProvider provider, const std::function<void()>& fn);

    /** The longest a step waits for the lock: the longest any step holds it,
        a Discord refresh (its read, the wait for the client secret, its two
        requests to the provider and the store calls that settle its answer),
        and a margin. */
    static int lockWaitMs() noexcept;

    /** Tests only: a read waits ms for the lock from now on (0: as built),
        so that a step kept waiting past that bound can be seen. */
    static void setLockWaitForTesting (int ms) noexcept;

    /** "credential.<provider>". */
    static std::string lockName (OAuthProvider provider);

    /** Tests only: prefix goes before every lock name from now on (one far
        too long for the system makes every lock one it cannot make). */
    static void setLockNamePrefixForTesting (std::string prefix);
    static std::string lockNamePrefixForTesting();

    /** The module's lanes and the cross-process lock, shared by every editor. */
    static std::shared_ptr<CredentialLocking> acrossProcesses();

    /** The module's end, after every refresh in flight has ended: the steps
        waiting are answered "not run", but for the saves and removals, which
        run by deadline; returns when none is left or at deadline. Then the
        locks that finished steps kept go. The exit entry point, on the
        message thread. */
    static void endAtModuleEnd (std::chrono::steady_clock::time_point deadline);

    /** Lets go of every lock a step kept that no step runs with now. */
    static void releaseKeptLocks();

    /** step's result handed to done on the message thread; ifNotRun when
        step did not run (no thread, the module's end) or threw. */
    template <typename Result, typename StepFn, typename DoneFn>
    void runFor (OAuthProvider provider, Held held, Kind kind, StepFn step, Result ifNotRun,
                 std::shared_ptr<SessionClock> clock, DoneFn done)
    {
        auto result = std::make_shared<Result> (std::move (ifNotRun));
        run (provider, std::move (held), kind,
             [result, step = std::move (step)] (const Turn& turn) mutable { *result = step (turn); },
             std::move (clock),
             [result, done = std::move (done)]() mutable { done (std::move (*result)); });
    }
};
