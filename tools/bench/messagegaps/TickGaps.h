#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <vector>

namespace messagegaps
{
/** A gap over TickGaps::longGapMs: when it began (the tick before it) and how long it was. */
struct LongGap
{
    juce::Time began;
    double ms = 0.0;
};

/** What one measurement window saw of the message thread. */
struct GapFigures
{
    double maxGapMs = 0.0;
    double p99GapMs = 0.0;
    int gapsOver50Ms = 0;
    int gaps = 0;
    double durationS = 0.0;   // from the window's start until its work was seen finished
    bool finished = false;    // false: the time-out ended the window
    std::vector<LongGap> longGaps;
};

/** A 10 ms timer on the message thread that notes when each tick runs, and
    the measurement window over those ticks.

    A tick that the message thread runs late is the host's UI kept waiting:
    every message the host posts meanwhile waits just as long. The gaps
    between ticks are what is reported.

    Message thread only. */
class TickGaps : private juce::Timer
{
public:
    TickGaps();
    ~TickGaps() override;

    /** Opens the window, runs start, then runs the message loop until
        finished() holds (checked between messages, at least every 5 ms) or
        the time-out has passed, and then until one more tick: a call that
        held the thread up to the end shows as the gap it made. The window's
        gaps count from its opening to that last tick. */
    GapFigures measure (const std::function<void()>& start, const std::function<bool()>& finished,
                        std::chrono::milliseconds timeout);

    /** Runs the message loop, without measuring, until no gap over
        longGapMs has come for quietFor; false when that did not happen
        within timeout. What the editor still had to do before the user's
        action (a first paint, a start-up's posted work) then shows in no
        measurement window. */
    bool waitUntilQuiet (std::chrono::milliseconds quietFor, std::chrono::milliseconds timeout);

    static constexpr int intervalMs = 10;
    static constexpr double longGapMs = 50.0;

private:
    using Clock = std::chrono::steady_clock;

    void timerCallback() override;

    std::vector<Clock::time_point> ticks;
    bool recording = false;
    Clock::time_point lastTick = Clock::now();
    Clock::time_point quietSince = lastTick;

    JUCE_DECLARE_NON_COPYABLE (TickGaps)
};

/** Max, 99th percentile (nearest rank), the count and the list of those over
    longGapMs of the gaps between successive times; the first of times was at
    firstTime on the wall clock. */
GapFigures summariseGaps (const std::vector<std::chrono::steady_clock::time_point>& times, juce::Time firstTime);
} // namespace messagegaps
