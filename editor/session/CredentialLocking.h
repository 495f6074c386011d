#pragma once

#include "OAuthProvider.h"
#include "SessionClock.h"

#include <functional>
#include <memory>
#include <optional>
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

    The real one (acrossProcesses) runs each step on a thread of the module
    (backend::ModuleThreads) under the cross-process lock
    "credential.<provider>", waited for there up to lockWait, never on the
    message thread; then posts what follows to the message thread through
    the session's clock. Tests of the session's transitions run the steps in
    place, with nothing to wait for.

    A step that must hold the lock across a wait of its own (a refresh's
    request to the provider) keeps its Held, and hands it to the step that
    ends it; the lock goes when the last copy does, on whichever thread.

    Any thread; run is called on the message thread. */
class CredentialLocking
{
public:
    /** The lock, while held. Null: it could not be had in time. */
    struct Hold
    {
        std::shared_ptr<platform::CrossProcessLock> lock;
    };
    using Held = std::shared_ptr<Hold>;

    /** step runs on the thread that took the lock, with held (already held,
        or taken now); then after runs on the message thread. step must not
        throw; after is handed to the clock as it is (its caller makes it
        check that its target lives). When the module is going, step may not
        run and after is dropped. */
    using Step = std::function<void (const Held& held)>;
    using After = std::function<void()>;

    virtual ~CredentialLocking() = default;

    virtual void run (OAuthProvider provider, Held held, Step step, std::shared_ptr<SessionClock> clock, After after) = 0;

    /** As run, in the same turn with the credential's other steps of this
        process, but without the lock: step gets null. For a read that
        must come after what this process asked for before (a logout's
        removal) and must not wait for another process (the restore of an
        editor that opens: a refresh under way elsewhere is taken as it
        stands, and the refresh that follows reads the record again). */
    virtual void runUnlocked (OAuthProvider provider, Step step, std::shared_ptr<SessionClock> clock, After after) = 0;

    /** The lock when nobody holds it now, else null: never waits (for a
        step that must not wait for another holder, such as the restore's
        removal of a dead record, which leaves a record in use to it). */
    virtual Held tryNow (OAuthProvider provider) = 0;

    /** fn run at once under provider's lock when tryNow has it; whether it
        ran. */
    bool ifUnlocked (OAuthProvider provider, const std::function<void()>& fn);

    /** The longest a step waits for the lock: a refresh another process runs
        under it takes at most its two requests' time-outs. */
    static int lockWaitMs() noexcept;

    /** "credential.<provider>". */
    static std::string lockName (OAuthProvider provider);

    /** The module threads and the cross-process lock, shared by every editor. */
    static std::shared_ptr<CredentialLocking> acrossProcesses();

    /** step's result handed to done on the message thread; ifNotRun when
        step did not run (the module is going) or threw. */
    template <typename Result, typename StepFn, typename DoneFn>
    void runFor (OAuthProvider provider, Held held, StepFn step, Result ifNotRun,
                 std::shared_ptr<SessionClock> clock, DoneFn done)
    {
        auto result = std::make_shared<Result> (std::move (ifNotRun));
        run (provider, std::move (held),
             [result, step = std::move (step)] (const Held& h) mutable { *result = step (h); },
             std::move (clock),
             [result, done = std::move (done)]() mutable { done (std::move (*result)); });
    }
};
