#include "RequestPool.h"

#include <chrono>

namespace backend
{
RequestPool::RequestPool (int numThreads)
    : state (std::make_shared<State>())
{
    // Each worker owns its share of the state and ends once the pool is
    // closed and it has nothing left to run.
    for (int i = 0; i < numThreads; ++i)
        workers.emplace_back (work, state);
}

RequestPool::~RequestPool()
{
    const bool idle = close (0);

    // Idle workers end at once and are joined: a thread still winding down
    // while the process exits races the runtime's own clean-up. Only a worker
    // stuck in a job is let go.
    for (auto& worker : workers)
    {
        if (idle)
            worker.join();
        else
            worker.detach();
    }
}

void RequestPool::add (Job job)
{
    {
        const std::scoped_lock lock (state->mutex);
        if (state->closed)
            return;
        state->queue.push_back (std::move (job));
    }
    state->changed.notify_one();
}

bool RequestPool::close (int timeoutMs)
{
    std::deque<Job> discarded;
    {
        const std::scoped_lock lock (state->mutex);
        state->closed = true;
        discarded.swap (state->queue);
    }
    state->changed.notify_all();
    discarded.clear(); // outside the lock: a job's captures may do anything when destroyed

    return waitForRunningJobs (timeoutMs);
}

bool RequestPool::waitForRunningJobs (int timeoutMs)
{
    std::unique_lock lock (state->mutex);
    return state->changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                    [this] { return state->running == 0; });
}

void RequestPool::work (std::shared_ptr<State> state)
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock lock (state->mutex);
            state->changed.wait (lock, [&] { return state->closed || ! state->queue.empty(); });
            if (state->queue.empty())
                return; // closed, and nothing left to run

            job = std::move (state->queue.front());
            state->queue.pop_front();
            ++state->running;
        }

        job();

        {
            const std::scoped_lock lock (state->mutex);
            --state->running;
        }
        state->changed.notify_all();
    }
}
} // namespace backend
