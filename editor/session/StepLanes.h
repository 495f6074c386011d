#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/** Steps queued by lane (one per stored credential, one for the session's
    small files): the steps of a lane start in the order they were posted,
    one at a time, on a thread of the module (backend::ModuleThreads) that
    lives while the lane has steps. Lanes run beside each other.

    A step may say the latest it may start (startBy): one still queued then,
    behind a step of its lane that outlasts that time (a write that waits
    for another process's lock), waits no longer: its ifLate runs in its
    place, then its answer. The others keep their order.

    Every step gets its answer exactly once: after it ran (also when it
    threw, which is logged and ends only that step), or in its place when it
    does not run: no thread could be started, the module is ending and the
    step is one that is dropped then, or it was late. A caller that waits
    for an answer that never comes is a screen stuck for ever.

    The module's end (endAtModuleEnd, from the exit entry point; a drain of
    the module's threads does the same at once) covers the steps asked
    before it: it answers the waiting ones that are dropped at the end, and
    lets the others run by its deadline, with whatever waits they do told
    through their Turn. The steps asked after it run as in a fresh module
    (one the host keeps loaded, or loads again while a step of the earlier
    end is still stuck in a call and the module pinned for it): in lanes of
    their own, behind none of the earlier steps, and told of no end.

    Thread-safe; the steps and answers run without any lock of this object. */
class StepLanes
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    /** What the module's end does to a step that has not run yet. */
    enum class AtModuleEnd
    {
        dropped,    ///< answered without running (what nobody needs once the module is gone)
        runs        ///< still runs, by the end's deadline (what the user already has or asked for)
    };

    /** What a running step sees of the module's end that covers it, for the
        waits it does. */
    class Turn
    {
    public:
        /** The module is ending. */
        bool moduleEnding() const noexcept;

        /** A wait of this step must end now: the module is ending and the
            step is dropped then, or its deadline has passed. */
        bool mustStopWaiting() const noexcept;

        struct Shared;
        Turn (std::shared_ptr<Shared> shared, AtModuleEnd atModuleEnd) : shared (std::move (shared)), atModuleEnd (atModuleEnd) {}

    private:
        std::shared_ptr<Shared> shared;
        AtModuleEnd atModuleEnd;
    };

    struct Step
    {
        std::function<void (const Turn& turn)> run;
        std::function<void()> answer;
        AtModuleEnd atModuleEnd = AtModuleEnd::dropped;

        /** When set, the latest the step may start: still queued then, it
            does not run; ifLate (when set) runs in its place, on a thread
            of the lanes beside the step its lane is busy with, and then
            answer. A step that starts in time runs as any other. */
        std::optional<TimePoint> startBy;
        std::function<void()> ifLate;
    };

    /** whatForLog names a step in the log lines ("A step over the stored
        credential"). */
    explicit StepLanes (std::string whatForLog);
    ~StepLanes();

    /** Queues step on lane; returns at once. */
    void post (const std::string& lane, Step step);

    /** step on a thread of its own, in no lane: for a step that already holds
        what a lane's steps would wait for. */
    void runAside (Step step);

    /** The module's end, over the steps asked so far: the steps dropped then
        are answered now; the others run, and their waits end by deadline.
        Returns once none of them is left, or at deadline. */
    void endAtModuleEnd (TimePoint deadline);

private:
    /** The steps asked between two ends of the module, and their lanes. */
    struct Era;

    /** The era steps are asked in now. */
    struct Eras;

    /** A thread for era's lane, which takes its steps until none is left. */
    void startLane (const std::shared_ptr<Era>& era, const std::string& lane);

    /** A thread that answers era's late steps, while any of them waits. */
    void startWatch (const std::shared_ptr<Era>& era);

    std::shared_ptr<Eras> eras;

    StepLanes (const StepLanes&) = delete;
    StepLanes& operator= (const StepLanes&) = delete;
};
