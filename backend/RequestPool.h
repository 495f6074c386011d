#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace backend
{
/** A fixed number of worker threads that run jobs in the order they were
    added, at most one job per worker at a time.

    Closing never waits: it discards the queue, and each worker ends once its
    running job, if any, has returned. The workers share only the queue's
    state, never the pool, so the pool may be gone by then. They are
    ModuleThreads: when the module is unloaded, the drain closes the queue
    and calls abortRunningJobs, which must make running jobs return soon
    without blocking.

    add() may be called from any thread; jobs must not throw. */
class RequestPool
{
public:
    using Job = std::function<void()>;

    RequestPool (int numThreads, std::function<void()> abortRunningJobs);

    /** Closes the pool; returns at once. */
    ~RequestPool();

    /** Queues a job. Ignored once the pool is closed. */
    void add (Job job);

    /** Stops taking jobs and discards the ones not yet started (they never
        run). Running jobs go on; returns at once. */
    void close();

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> queue;
        bool closed = false;
        std::function<void()> abortRunningJobs;
    };

    static void work (const std::shared_ptr<State>& state);
    static void closeState (State& state);

    const std::shared_ptr<State> state;

    RequestPool (const RequestPool&) = delete;
    RequestPool& operator= (const RequestPool&) = delete;
};
} // namespace backend
