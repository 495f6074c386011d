#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace backend
{
/** A fixed number of worker threads that run jobs in the order they were
    added, at most one job per worker at a time.

    Unlike juce::ThreadPool it never kills a thread. Closing discards the
    queue and waits a bounded time for running jobs. When none runs any more
    the destructor joins the workers; a worker still busy (a network call the
    platform could not abort) is instead left to finish its job and then end
    by itself. The workers share only the queue's state, never the pool, so
    the pool may be gone by then.

    add() may be called from any thread; jobs must not throw. */
class RequestPool
{
public:
    using Job = std::function<void()>;

    explicit RequestPool (int numThreads);

    /** Closes the pool if close() was not called, without waiting for jobs;
        joins the workers unless one is still running a job. */
    ~RequestPool();

    /** Queues a job. Ignored once the pool is closed. */
    void add (Job job);

    /** Stops taking jobs, discards the ones not yet started (they never run)
        and waits up to timeoutMs for the running ones. True when none runs. */
    bool close (int timeoutMs);

    /** Waits up to timeoutMs more for running jobs. True when none runs. */
    bool waitForRunningJobs (int timeoutMs);

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> queue;
        int running = 0;
        bool closed = false;
    };

    static void work (std::shared_ptr<State> state);

    const std::shared_ptr<State> state;
    std::vector<std::thread> workers;

    RequestPool (const RequestPool&) = delete;
    RequestPool& operator= (const RequestPool&) = delete;
};
} // namespace backend
