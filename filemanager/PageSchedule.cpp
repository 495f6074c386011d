/*
 * Runs the page's named steps from a timer it borrows: each tick() reads the clock once and hands
 * that same time to every step, in the order add() appended them, while start() and setFast()
 * choose the timer's period.
 */
#include "PageSchedule.h"

namespace filemanager
{
PageSchedule::PageSchedule (std::function<juce::int64()> clockFn, juce::Timer& driven)
    : clock (std::move (clockFn)), timer (driven)
{
}

PageSchedule::~PageSchedule()
{
    timer.stopTimer();
}

void PageSchedule::add (std::string name, Step step)
{
    steps.push_back ({ std::move (name), std::move (step) });
}

std::vector<std::string> PageSchedule::getStepNames() const
{
    std::vector<std::string> names;
    for (const auto& s : steps)
        names.push_back (s.name);
    return names;
}

void PageSchedule::start()
{
    timer.startTimer (fast ? fastPeriodMs : idlePeriodMs);
}

void PageSchedule::stop()
{
    timer.stopTimer();
}

void PageSchedule::setFast (bool shouldBeFast)
{
    if (fast == shouldBeFast)
        return;
    fast = shouldBeFast;
    // A stopped timer stays stopped, and start() later picks up the new period.
    if (timer.isTimerRunning())
        start();
}

void PageSchedule::tick()
{
    const auto now = clock();
    for (const auto& s : steps)
        s.step (now);
}
} // namespace filemanager
