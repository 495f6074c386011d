/*
 * Measures how late a 10 ms juce::Timer runs on the message thread. timerCallback stamps each
 * tick: it moves quietSince whenever the gap since the previous tick exceeds longGapMs, and it
 * appends the stamp to ticks while recording. Ticks arrive only while waitUntilQuiet or measure
 * pumps the loop. measure opens a window, runs start, waits for finished and then one more tick.
 * summariseGaps turns the successive differences into a max, a nearest-rank p99 and long gaps
 * dated on the wall clock.
 */
#include "TickGaps.h"

#include "MessagePump.h"

#include <algorithm>
#include <cmath>

namespace messagegaps
{
TickGaps::TickGaps()
{
    startTimer (intervalMs);
}

TickGaps::~TickGaps()
{
    stopTimer();
}

void TickGaps::timerCallback()
{
    const auto now = Clock::now();
    // For example, ticks at 0 ms and 80 ms make a gap of 80 > 50, so the quiet period restarts at
    // 80 ms.
    if (std::chrono::duration<double, std::milli> (now - lastTick).count() > longGapMs)
        quietSince = now;
    lastTick = now;

    if (recording)
        ticks.push_back (now);
}

bool TickGaps::waitUntilQuiet (std::chrono::milliseconds quietFor, std::chrono::milliseconds timeout)
{
    JUCE_ASSERT_MESSAGE_THREAD

    lastTick = quietSince = Clock::now();
    // A gap still running shows only at its end; so the quiet also needs a
    // tick of its own at its end.
    return testsupport::pumpUntil ([&]
    {
        const auto now = Clock::now();
        // The second test requires a recent tick. For example, with quietFor 500, quietSince at 0,
        // now at 600 and the last tick at 520, the last tick was 80 ms ago (not under 20), so a
        // gap may still be running and the wait goes on.
        return now - quietSince >= quietFor && now - lastTick < std::chrono::milliseconds (2 * intervalMs);
    }, timeout);
}

GapFigures TickGaps::measure (const std::function<void()>& start, const std::function<bool()>& finished,
                              std::chrono::milliseconds timeout)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ticks.clear();
    // Taken beside the steady clock so long gaps can be dated in the log's wall-clock time.
    const auto openedOnWallClock = juce::Time::getCurrentTime();
    const auto opened = Clock::now();
    // The opening is the first stamp, so time that start() blocks counts in the gap before the
    // first tick.
    ticks.push_back (opened);
    recording = true;

    start();
    const bool done = testsupport::pumpUntil (finished, timeout);
    const auto seenDone = Clock::now();

    // The tick after the end: without it a block that lasted until the end
    // would not show.
    const auto ticksAtEnd = ticks.size();
    // The wait for the extra tick is capped at 10 s and its result is ignored.
    testsupport::pumpUntil ([&] { return ticks.size() > ticksAtEnd; }, std::chrono::seconds (10));
    recording = false;

    auto figures = summariseGaps (ticks, openedOnWallClock);
    // The duration ends when finished was seen, not at the extra tick.
    figures.durationS = std::chrono::duration<double> (seenDone - opened).count();
    figures.finished = done;
    return figures;
}

GapFigures summariseGaps (const std::vector<std::chrono::steady_clock::time_point>& times, juce::Time firstTime)
{
    const auto msBetween = [] (auto from, auto to) { return std::chrono::duration<double, std::milli> (to - from).count(); };

    GapFigures figures;
    std::vector<double> gaps;
    for (size_t i = 1; i < times.size(); ++i)
    {
        gaps.push_back (msBetween (times[i - 1], times[i]));
        if (gaps.back() > TickGaps::longGapMs)
            figures.longGaps.push_back ({ firstTime + juce::RelativeTime::milliseconds (
                                              static_cast<juce::int64> (msBetween (times.front(), times[i - 1]))),
                                          gaps.back() });
    }

    figures.gaps = static_cast<int> (gaps.size());
    // With fewer than two stamps there are no gaps, and every figure but gaps stays zero.
    if (gaps.empty())
        return figures;

    std::sort (gaps.begin(), gaps.end());
    figures.maxGapMs = gaps.back();
    // Nearest rank: 150 gaps give ceil(148.5) = 149, index 148, the second largest; 10 gaps give
    // rank 10, which is the max.
    const auto rank = static_cast<size_t> (std::ceil (0.99 * static_cast<double> (gaps.size())));
    figures.p99GapMs = gaps[std::max<size_t> (rank, 1) - 1];
    // longGaps was filled in time order before the sort, and this count equals its size.
    figures.gapsOver50Ms = static_cast<int> (figures.longGaps.size());
    return figures;
}
} // namespace messagegaps
