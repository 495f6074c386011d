#include "StepLanes.h"

#include "Logger.h"
#include "ModuleThreads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::int64_t ticksOf (Clock::time_point at) noexcept
{
    return at.time_since_epoch().count();
}
} // namespace

//==============================================================================
/** The module's end, as the running steps of an era read it without a lock. */
struct StepLanes::Turn::Shared
{
    std::atomic<bool> ending { false };
    std::atomic<std::int64_t> deadline { 0 };
};

bool StepLanes::Turn::moduleEnding() const noexcept
{
    return shared->ending.load();
}

bool StepLanes::Turn::mustStopWaiting() const noexcept
{
    if (! shared->ending.load())
        return false;
    return atModuleEnd == AtModuleEnd::dropped || ticksOf (Clock::now()) >= shared->deadline.load();
}

//==============================================================================
struct StepLanes::Era
{
    explicit Era (std::string w) : what (std::move (w)) {}

    const std::string what;
    const std::shared_ptr<Turn::Shared> shared = std::make_shared<Turn::Shared>();

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::deque<Step>> waiting;
    std::set<std::string> taking;   // lanes a thread is emptying
    bool watching = false;          // a thread answers the late steps
    int running = 0;                // lane threads, the watch and steps aside, started and not finished

    /** Runs step and then gives its answer; neither leaves an exception. */
    void runAndAnswer (Step& step)
    {
        try
        {
            step.run (Turn (shared, step.atModuleEnd));
        }
        catch (...)
        {
            Logger::getInstance().error (what + " failed unexpectedly");
        }
        answer (step);
    }

    /** What a late step does in its place, and then its answer. */
    void answerLate (Step& step)
    {
        try
        {
            if (step.ifLate)
                step.ifLate();
        }
        catch (...)
        {
            Logger::getInstance().error (what + " failed unexpectedly");
        }
        answer (step);
    }

    void answer (Step& step) noexcept
    {
        try
        {
            if (step.answer)
                step.answer();
        }
        catch (...)
        {
            Logger::getInstance().error (what + ": its answer failed unexpectedly");
        }
    }

    /** The module is ending and step is one that is dropped then. */
    bool dropsNow (const Step& step) const noexcept
    {
        return shared->ending.load() && step.atModuleEnd == AtModuleEnd::dropped;
    }

    /** From now on the steps dropped at the module's end are answered
        without running, and the waits of the others end by deadline. */
    void beginEnding (Clock::time_point deadline)
    {
        std::vector<Step> dropped;
        {
            const std::scoped_lock lock (mutex);
            const auto ticks = ticksOf (deadline);
            if (! shared->ending.load() || ticks < shared->deadline.load())
                shared->deadline.store (ticks);
            shared->ending.store (true);

            for (auto& [lane, steps] : waiting)
            {
                std::deque<Step> kept;
                for (auto& step : steps)
                {
                    if (step.atModuleEnd == AtModuleEnd::dropped)
                        dropped.push_back (std::move (step));
                    else
                        kept.push_back (std::move (step));
                }
                steps = std::move (kept);
            }
            changed.notify_all();   // the watch looks again
        }
        for (auto& step : dropped)
            answer (step);
    }

    /** The earliest latest start of a waiting step. Under mutex. */
    std::optional<Clock::time_point> nextStartByLocked() const
    {
        std::optional<Clock::time_point> next;
        for (const auto& [lane, steps] : waiting)
            for (const auto& step : steps)
                if (step.startBy.has_value() && (! next.has_value() || *step.startBy < *next))
                    next = step.startBy;
        return next;
    }

    /** The waiting steps whose latest start has come, taken out of their
        lanes. Under mutex. */
    std::vector<Step> takeLateLocked (Clock::time_point now)
    {
        std::vector<Step> late;
        for (auto& [lane, steps] : waiting)
        {
            std::deque<Step> kept;
            for (auto& step : steps)
            {
                if (step.startBy.has_value() && *step.startBy <= now)
                    late.push_back (std::move (step));
                else
                    kept.push_back (std::move (step));
            }
            steps = std::move (kept);
        }
        return late;
    }

    /** A thread of the era has finished. Under mutex. */
    void finishedLocked()
    {
        --running;
        changed.notify_all();
    }

    void notStarted()
    {
        Logger::getInstance().error (what + " could not be started: no thread is available");
    }
};

//==============================================================================
struct StepLanes::Eras
{
    explicit Eras (std::string w) : what (std::move (w)), current (std::make_shared<Era> (what)) {}

    std::shared_ptr<Era> now()
    {
        const std::scoped_lock lock (mutex);
        return current;
    }

    /** era's end (its waits end by deadline); the steps asked from now on go
        to an era of their own. */
    void end (const std::shared_ptr<Era>& era, Clock::time_point deadline)
    {
        era->beginEnding (deadline);
        const std::scoped_lock lock (mutex);
        if (current == era)
            current = std::make_shared<Era> (what);
    }

    const std::string what;

private:
    std::mutex mutex;
    std::shared_ptr<Era> current;
};

//==============================================================================
StepLanes::StepLanes (std::string whatForLog) : eras (std::make_shared<Eras> (std::move (whatForLog))) {}

StepLanes::~StepLanes() = default;

void StepLanes::post (const std::string& lane, Step step)
{
    const auto era = eras->now();

    enum class Queued { dropped, behindOthers, first };
    auto queued = Queued::dropped;
    bool watch = false;
    {
        const std::scoped_lock lock (era->mutex);
        if (! era->dropsNow (step))
        {
            const bool mayBeLate = step.startBy.has_value();
            era->waiting[lane].push_back (std::move (step));

            // The lane's thread takes it in turn; without one, one starts.
            queued = era->taking.insert (lane).second ? Queued::first : Queued::behindOthers;
            if (queued == Queued::first)
                ++era->running;

            // Behind another step, one that may be late is watched.
            if (queued == Queued::behindOthers && mayBeLate)
            {
                watch = ! era->watching;
                if (watch)
                {
                    era->watching = true;
                    ++era->running;
                }
                era->changed.notify_all();
            }
        }
    }

    switch (queued)
    {
        case Queued::behindOthers: if (watch) startWatch (era); return;
        case Queued::first:        startLane (era, lane); return;
        case Queued::dropped:      era->answer (step); return;   // the module is ending
    }
}

void StepLanes::startLane (const std::shared_ptr<Era>& era, const std::string& lane)
{
    const auto started = backend::ModuleThreads::getInstance().start ([e = era, lane]
    {
        for (;;)
        {
            Step next;
            {
                const std::scoped_lock lock (e->mutex);
                const auto found = e->waiting.find (lane);
                if (found == e->waiting.end() || found->second.empty())
                {
                    if (found != e->waiting.end())
                        e->waiting.erase (found);
                    e->taking.erase (lane);
                    e->finishedLocked();
                    return;
                }
                next = std::move (found->second.front());
                found->second.pop_front();
            }

            if (e->dropsNow (next))
                e->answer (next);
            else
                e->runAndAnswer (next);
        }
    },
    [all = eras, e = era] { all->end (e, Clock::now()); });

    if (started)
        return;

    std::deque<Step> unanswered;
    {
        const std::scoped_lock lock (era->mutex);
        if (const auto found = era->waiting.find (lane); found != era->waiting.end())
        {
            unanswered = std::move (found->second);
            era->waiting.erase (found);
        }
        era->taking.erase (lane);
        era->finishedLocked();
    }
    era->notStarted();
    for (auto& waitingStep : unanswered)
        era->answer (waitingStep);
}

void StepLanes::startWatch (const std::shared_ptr<Era>& era)
{
    const auto started = backend::ModuleThreads::getInstance().start ([e = era]
    {
        for (;;)
        {
            std::vector<Step> late;
            {
                std::unique_lock lock (e->mutex);
                const auto next = e->nextStartByLocked();
                if (! next.has_value())
                {
                    e->watching = false;
                    e->finishedLocked();
                    return;
                }
                if (Clock::now() < *next)
                {
                    e->changed.wait_until (lock, *next);
                    continue;
                }
                late = e->takeLateLocked (Clock::now());
            }
            for (auto& step : late)
                e->answerLate (step);
        }
    },
    [all = eras, e = era] { all->end (e, Clock::now()); });

    if (started)
        return;

    // The steps stay in their lanes, which take them in turn.
    const std::scoped_lock lock (era->mutex);
    era->watching = false;
    era->finishedLocked();
    Logger::getInstance().warn (era->what + ": no thread is available to answer the steps that wait too long; they wait for their turn");
}

void StepLanes::runAside (Step step)
{
    const auto era = eras->now();
    bool dropped = false;
    {
        const std::scoped_lock lock (era->mutex);
        dropped = era->dropsNow (step);
        if (! dropped)
            ++era->running;
    }
    if (dropped)
    {
        era->answer (step);
        return;
    }

    // Shared between the thread and this call: whichever does not run it
    // answers it.
    auto shared = std::make_shared<Step> (std::move (step));
    const auto started = backend::ModuleThreads::getInstance().start ([e = era, shared]
    {
        e->runAndAnswer (*shared);
        const std::scoped_lock lock (e->mutex);
        e->finishedLocked();
    },
    [all = eras, e = era] { all->end (e, Clock::now()); });

    if (started)
        return;

    {
        const std::scoped_lock lock (era->mutex);
        era->finishedLocked();
    }
    era->notStarted();
    era->answer (*shared);
}

void StepLanes::endAtModuleEnd (TimePoint deadline)
{
    const auto era = eras->now();
    eras->end (era, deadline);

    std::unique_lock lock (era->mutex);
    era->changed.wait_until (lock, deadline, [&era] { return era->running == 0; });
}
