#include "ModuleThreadsDrain.h"

#include "MessagePump.h"
#include "ModuleThreads.h"
#include "PollUntil.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>

namespace testsupport
{
void drainModuleThreads()
{
    if (const auto letGo = backend::ModuleThreads::getInstance().drain (std::chrono::seconds (20)); letGo != 0)
        ADD_FAILURE() << letGo << " module threads did not end at the end of the test program";
}

int waitForModuleWork (std::chrono::milliseconds bound, int tolerated)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + bound;
    const auto left = [deadline]
    {
        return std::max (std::chrono::milliseconds (0),
                         std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()));
    };

    auto& threads = backend::ModuleThreads::getInstance();
    const auto ended = [&threads, tolerated] { return threads.getRunningCount() <= tolerated; };

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
    {
        // Without a message loop here, what they post is either delivered
        // by the loop's own thread or dropped with the framework.
        pollUntil (ended, left());
        return threads.getRunningCount();
    }

    // A message delivered may start more work: until neither is left.
    while (pumpUntil (ended, left()) && pumpPostedMessages (left()) && ! ended())
    {
    }
    return threads.getRunningCount();
}
} // namespace testsupport
