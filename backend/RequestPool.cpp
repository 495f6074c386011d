#include "RequestPool.h"

#include "ModuleThreads.h"

namespace backend
{
RequestPool::RequestPool (int numThreads, std::function<void()> abortRunningJobs)
    : state (std::make_shared<State>())
{
    state->abortRunningJobs = std::move (abortRunningJobs);

    // Each worker owns its share of the state and ends once the pool is
    // closed and it has nothing left to run. A worker the module could not
    // start (it is being unloaded) simply is not there.
    for (int i = 0; i < numThreads; ++i)
    {
        ModuleThreads::getInstance().start ([workerState = state] { work (workerState); },
                                            [stopState = state]
                                            {
                                                closeState (*stopState);
                                                if (stopState->abortRunningJobs)
                                                    stopState->abortRunningJobs();
                                            });
    }
}

RequestPool::~RequestPool()
{
    close();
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

void RequestPool::close()
{
    closeState (*state);
}

void RequestPool::closeState (State& s)
{
    std::deque<Job> discarded;
    {
        const std::scoped_lock lock (s.mutex);
        s.closed = true;
        discarded.swap (s.queue);
    }
    s.changed.notify_all();
    discarded.clear(); // outside the lock: a job's captures may do anything when destroyed
}

void RequestPool::work (const std::shared_ptr<State>& state)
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
        }

        job();
    }
}
} // namespace backend
