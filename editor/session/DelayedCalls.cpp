#include "DelayedCalls.h"

#include <juce_events/juce_events.h>

DelayedCalls::DelayedCalls (std::shared_ptr<SessionClock> c) : clock (std::move (c))
{
}

DelayedCalls::~DelayedCalls()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pending.clear();
}

void DelayedCalls::after (int delayMs, std::function<void()> fn)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto number = ++lastCall;
    pending[number] = clock->callAfter (delayMs, [this, number, fn = std::move (fn)]
    {
        // Its entry goes first: fn may destroy the owner, and this with it.
        pending.erase (number);
        fn();
    });
}
