#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <string>
#include <vector>

namespace filemanager
{
/** The Files page's one clock. Each tick reads the page's clock once and
    runs the named steps in the order their owners added them: the progress
    bar's animation and the status line's return to the signed-in text
    (StatusLine), the first refresh of the QuickShare links and their poll
    (SharedPoll), the repaint of rows whose change mark has faded
    (ChangedRows). A tick comes every second, every 50 ms while fast (the
    progress bar shows).

    The schedule sets the period of the timer it is given, whose callback
    runs tick(): the page's own timer. It stops that timer when it goes.

    Owned by the page, which stops it first in its destructor. Message thread. */
class PageSchedule
{
public:
    using Step = std::function<void (juce::int64 nowMs)>;

    PageSchedule (std::function<juce::int64()> clock, juce::Timer& timer);
    ~PageSchedule();

    /** Runs step on every tick, after the steps added before it. */
    void add (std::string name, Step step);

    /** The steps' names, in the order they run. */
    std::vector<std::string> getStepNames() const;

    void start();
    void stop();

    /** 50 ms ticks while fast, else 1000 ms; a change restarts the timer. */
    void setFast (bool fast);
    bool isFast() const noexcept { return fast; }

    /** One tick, as the timer runs it. */
    void tick();

    static constexpr int idlePeriodMs = 1000, fastPeriodMs = 50;

private:
    struct NamedStep
    {
        std::string name;
        Step step;
    };

    std::function<juce::int64()> clock;
    juce::Timer& timer;
    std::vector<NamedStep> steps;
    bool fast = false;

    JUCE_DECLARE_NON_COPYABLE (PageSchedule)
};
} // namespace filemanager
