#include "SessionClock.h"

#include <juce_events/juce_events.h>

namespace
{
class MessageLoopClock final : public SessionClock
{
public:
    std::int64_t nowMs() override { return juce::Time::currentTimeMillis(); }

    void callAfter (int delayMs, std::function<void()> fn) override
    {
        juce::Timer::callAfterDelay (delayMs, std::move (fn));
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
