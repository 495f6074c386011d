#include "SessionClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <vector>

namespace
{
class TimedCall;

/** The message-loop clocks' delayed calls not run yet, for the module's
    end. Message thread only. */
std::vector<TimedCall*>& listedCalls()
{
    static std::vector<TimedCall*> calls;
    return calls;
}

/** One delayed call on a timer of the message loop: it fires once, and goes
    with its Pending. */
class TimedCall final : public SessionClock::Pending,
                        private juce::Timer
{
public:
    TimedCall (int delayMs, std::function<void()> f) : fn (std::move (f))
    {
        JUCE_ASSERT_MESSAGE_THREAD
        listedCalls().push_back (this);
        startTimer (std::max (1, delayMs));
    }

    ~TimedCall() override
    {
        JUCE_ASSERT_MESSAGE_THREAD
        stopTimer();
        unlist();
    }

    /** Never runs; what fn holds goes now (which may destroy this). */
    void cancel()
    {
        stopTimer();
        unlist();
        const auto dropped = std::exchange (fn, {});
    }

private:
    void timerCallback() override
    {
        stopTimer();
        unlist();

        // Taken out first: running it may destroy this.
        if (auto call = std::exchange (fn, {}))
            call();
    }

    void unlist()
    {
        auto& calls = listedCalls();
        calls.erase (std::remove (calls.begin(), calls.end(), this), calls.end());
    }

    std::function<void()> fn;

    JUCE_DECLARE_NON_COPYABLE (TimedCall)
};

class MessageLoopClock final : public SessionClock
{
public:
    std::int64_t nowMs() override { return juce::Time::currentTimeMillis(); }

    std::unique_ptr<Pending> callAfter (int delayMs, std::function<void()> fn) override
    {
        return std::make_unique<TimedCall> (delayMs, std::move (fn));
    }

    void post (std::function<void()> fn) override
    {
        juce::MessageManager::callAsync (std::move (fn));
    }
};
} // namespace

std::shared_ptr<SessionClock> SessionClock::messageLoop()
{
    return std::make_shared<MessageLoopClock>();
}

void SessionClock::cancelPendingAtModuleEnd()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One at a time: what a cancelled call held may destroy other calls,
    // which leave the list themselves.
    auto& calls = listedCalls();
    while (! calls.empty())
        calls.back()->cancel();
}
