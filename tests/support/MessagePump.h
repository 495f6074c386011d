#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace testsupport
{
/** Runs the message loop on the calling thread (which must be the message
    thread) until condition() holds or the timeout has passed, and returns
    condition(). Use it wherever code under test posts to the message thread,
    instead of sleeping for a fixed time.

    Needs a juce::ScopedJuceInitialiser_GUI (or the message manager) alive and
    JUCE_MODAL_LOOPS_PERMITTED=1. */
inline bool pumpUntil (const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds (10))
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

/** Runs the message loop for the whole of the given time: for checking that
    something does NOT happen. */
inline void pumpFor (std::chrono::milliseconds duration)
{
    pumpUntil ([] { return false; }, duration);
}
} // namespace testsupport
