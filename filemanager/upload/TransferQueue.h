#pragma once

#include <atomic>
#include <functional>
#include <memory>

/** The module's queue of blob transfers: existence checks, free-name searches
    and uploads. Jobs run on at most maxThreads threads registered with
    backend::ModuleThreads, started when work arrives and ended when the queue
    is empty, so no Files page waits for a transfer when it closes; the
    module's unload stops them (queued jobs are dropped, running ones see
    isStopping() and abort their transfer).

    Any thread. */
class TransferQueue
{
public:
    using Job = std::function<void()>;

    static TransferQueue& getInstance();

    /** False when the job cannot run (the module is unloading): it is then
        dropped without running. */
    bool add (Job job);

    /** True once the module's unload has asked the transfers to stop; a job
        polls it through its transfer's abort test. */
    bool isStopping() const noexcept;

    static constexpr int maxThreads = 4;

private:
    struct State;
    TransferQueue();
    std::shared_ptr<State> state;
};
