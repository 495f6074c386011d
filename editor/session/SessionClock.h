#pragma once

#include <cstdint>
#include <functional>
#include <memory>

/** Time as the session reads it, and the two ways it runs work later: after
    a delay (the wait between restore attempts) and on the next turn of the
    message loop (results are never handled inside the call that gave them).
    The real one is the message loop's; tests use one they move by hand, so
    the session's transitions run without a window or a real wait.

    Message thread only. fn runs later on the message thread; whoever hands
    it in checks that its target still lives (the clock does not). */
class SessionClock
{
public:
    virtual ~SessionClock() = default;

    /** Wall-clock milliseconds since 1970. */
    virtual std::int64_t nowMs() = 0;

    virtual void callAfter (int delayMs, std::function<void()> fn) = 0;
    virtual void post (std::function<void()> fn) = 0;

    /** The system's time, juce::Timer::callAfterDelay and callAsync. */
    static std::shared_ptr<SessionClock> messageLoop();
};
