#pragma once

#include <cstdint>
#include <functional>
#include <memory>

/** Time as the session reads it, and the two ways it runs work later: after
    a delay (the wait between restore attempts) and on the next turn of the
    message loop (results are never handled inside the call that gave them).
    The real one is the message loop's; tests use one they move by hand, so
    the session's transitions run without a window or a real wait.

    Message thread only, but post may be called from any thread. fn runs
    later on the message thread. A posted fn is checked by whoever hands it
    in (its target may be gone by then; the clock does not check); a delayed
    one belongs to the Pending it gives (DelayedCalls keeps them for an
    owner). */
class SessionClock
{
public:
    /** A delayed call not run yet. Destroying it cancels the call: fn never
        runs, and what it holds is freed then and there. The clock lets go of
        fn before it runs it, so fn may destroy its own Pending. */
    class Pending
    {
    public:
        virtual ~Pending() = default;
    };

    virtual ~SessionClock() = default;

    /** Wall-clock milliseconds since 1970. */
    virtual std::int64_t nowMs() = 0;

    [[nodiscard]] virtual std::unique_ptr<Pending> callAfter (int delayMs, std::function<void()> fn) = 0;
    virtual void post (std::function<void()> fn) = 0;

    /** The system's time, a timer of the message loop per delayed call and
        callAsync. */
    static std::shared_ptr<SessionClock> messageLoop();

    /** The module's end, on the message thread: the message-loop clocks'
        delayed calls still pending never run, and what they hold is freed
        now, before the framework's timers go. Their Pendings stay their
        owners' to destroy. */
    static void cancelPendingAtModuleEnd();
};
