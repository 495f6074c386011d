#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>

namespace testsupport
{
/** A 10 ms timer of the message thread that notes the longest time between
    two of its ticks: how long the message thread was held while the test
    pumped the loop. Message thread only. */
class TickGaps : private juce::Timer
{
public:
    TickGaps() { startTimer (10); }
    ~TickGaps() override { stopTimer(); }

    /** Measures afresh from now. */
    void restart()
    {
        last = std::chrono::steady_clock::now();
        longest = {};
        ticks = 0;
    }

    /** The longest gap so far, counted up to now: a thread held at this
        moment counts too. */
    std::chrono::milliseconds getLongest() const
    {
        const auto sinceLast = std::chrono::steady_clock::now() - last;
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::max (longest, sinceLast));
    }

    int getTicks() const noexcept { return ticks; }

private:
    void timerCallback() override
    {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max (longest, now - last);
        last = now;
        ++ticks;
    }

    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest {};
    int ticks = 0;
};
} // namespace testsupport
