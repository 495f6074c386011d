#pragma once

#include "SessionClock.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

/** The delayed calls of one object of the session, made through its clock:
    each runs once, after its delay, while this lives. Destroying this
    cancels those still pending: they never run, and what their functions
    hold is freed then and there. So an editor that closes before its
    opening's waits are over leaves nothing waiting in the message loop.

    Message thread only. */
class DelayedCalls
{
public:
    explicit DelayedCalls (std::shared_ptr<SessionClock> clock);
    ~DelayedCalls();

    void after (int delayMs, std::function<void()> fn);

private:
    const std::shared_ptr<SessionClock> clock;
    std::map<std::uint64_t, std::unique_ptr<SessionClock::Pending>> pending;
    std::uint64_t lastCall = 0;

    JUCE_DECLARE_NON_COPYABLE (DelayedCalls)
};
