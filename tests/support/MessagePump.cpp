/*
 * Runs the JUCE message loop in 5 ms slices until a condition holds or a steady-clock deadline
 * passes. pumpFor waits out the whole time with a never-true condition. pumpPostedMessages posts a
 * marker and waits for it, relying on the loop delivering messages in order.
 */
#include "MessagePump.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace testsupport
{
bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pumpFor (std::chrono::milliseconds duration)
{
    pumpUntil ([] { return false; }, duration);
}

bool pumpPostedMessages (std::chrono::milliseconds timeout)
{
    // Shared: a marker still queued when the wait gives up runs after it.
    const auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; }, timeout);
}
} // namespace testsupport
