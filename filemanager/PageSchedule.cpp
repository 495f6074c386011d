#include "PageSchedule.h"

namespace filemanager
{
PageSchedule::PageSchedule (std::function<juce::int64()> clockFn) : clock (std::move (clockFn))
{
}

PageSchedule::~PageSchedule()
{
    stopTimer();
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
    startTimer (fast ? fastPeriodMs : idlePeriodMs);
}

void PageSchedule::stop()
{
    stopTimer();
}

void PageSchedule::setFast (bool shouldBeFast)
{
    if (fast == shouldBeFast)
        return;
    fast = shouldBeFast;
    if (isTimerRunning())
        start();
}

void PageSchedule::tick()
{
    const auto now = clock();
    for (const auto& s : steps)
        s.step (now);
}
} // namespace filemanager
