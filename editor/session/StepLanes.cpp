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
/** The module's end, as the running steps read it without a lock. */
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
struct StepLanes::State
{
    explicit State (std::string w) : what (std::move (w)) {}

    const std::string what;
    const std::shared_ptr<Turn::Shared> shared = std::make_shared<Turn::Shared>();

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::deque<Step>> waiting;
    std::set<std::string> taking;   // lanes a thread is emptying
    int running = 0;                // lane threads and steps aside, started and not finished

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
        }
        for (auto& step : dropped)
            answer (step);
    }

    /** A thread of the lanes has finished. Under mutex. */
    void finishedLocked()
    {
        if (--running == 0)
            shared->ending.store (false);   // the end is over: steps run as before
        changed.notify_all();
    }

    void notStarted()
    {
        Logger::getInstance().error (what + " could not be started: no thread is available");
    }
};

//==============================================================================
StepLanes::StepLanes (std::string whatForLog) : state (std::make_shared<State> (std::move (whatForLog))) {}

StepLanes::~StepLanes() = default;

void StepLanes::post (const std::string& lane, Step step)
{
    enum class Queued { dropped, behindOthers, first };
    auto queued = Queued::dropped;
    {
        const std::scoped_lock lock (state->mutex);
        if (! state->dropsNow (step))
        {
            state->waiting[lane].push_back (std::move (step));

            // The lane's thread takes it in turn; without one, one starts.
            queued = state->taking.insert (lane).second ? Queued::first : Queued::behindOthers;
            if (queued == Queued::first)
                ++state->running;
        }
    }

    switch (queued)
    {
        case Queued::behindOthers: return;
        case Queued::first:        startLane (lane); return;
        case Queued::dropped:      state->answer (step); return;   // the module is ending
    }
}

void StepLanes::startLane (const std::string& lane)
{
    const auto started = backend::ModuleThreads::getInstance().start ([s = state, lane]
    {
        for (;;)
        {
            Step next;
            {
                const std::scoped_lock lock (s->mutex);
                const auto found = s->waiting.find (lane);
                if (found == s->waiting.end() || found->second.empty())
                {
                    if (found != s->waiting.end())
                        s->waiting.erase (found);
                    s->taking.erase (lane);
                    s->finishedLocked();
                    return;
                }
                next = std::move (found->second.front());
                found->second.pop_front();
            }

            if (s->dropsNow (next))
                s->answer (next);
            else
                s->runAndAnswer (next);
        }
    },
    [s = state] { s->beginEnding (Clock::now()); });

    if (started)
        return;

    std::deque<Step> unanswered;
    {
        const std::scoped_lock lock (state->mutex);
        if (const auto found = state->waiting.find (lane); found != state->waiting.end())
        {
            unanswered = std::move (found->second);
            state->waiting.erase (found);
        }
        state->taking.erase (lane);
        state->finishedLocked();
    }
    state->notStarted();
    for (auto& waitingStep : unanswered)
        state->answer (waitingStep);
}

void StepLanes::runAside (Step step)
{
    bool dropped = false;
    {
        const std::scoped_lock lock (state->mutex);
        dropped = state->dropsNow (step);
        if (! dropped)
            ++state->running;
    }
    if (dropped)
    {
        state->answer (step);
        return;
    }

    // Shared between the thread and this call: whichever does not run it
    // answers it.
    auto shared = std::make_shared<Step> (std::move (step));
    const auto started = backend::ModuleThreads::getInstance().start ([s = state, shared]
    {
        s->runAndAnswer (*shared);
        const std::scoped_lock lock (s->mutex);
        s->finishedLocked();
    },
    [s = state] { s->beginEnding (Clock::now()); });

    if (started)
        return;

    {
        const std::scoped_lock lock (state->mutex);
        state->finishedLocked();
    }
    state->notStarted();
    state->answer (*shared);
}

void StepLanes::endAtModuleEnd (TimePoint deadline)
{
    state->beginEnding (deadline);

    std::unique_lock lock (state->mutex);
    state->changed.wait_until (lock, deadline, [this] { return state->running == 0; });
    if (state->running == 0)
        state->shared->ending.store (false);
}
