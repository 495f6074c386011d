/*
 * Runs queued jobs on at most maxThreads threads started through backend::ModuleThreads. add
 * queues a job and starts a thread only while fewer than maxThreads are counted. Each thread takes
 * jobs from the front until none is left, then lowers the count and ends. The lambdas of each
 * thread hold their own shared_ptr to State, and the stop callback sets stopping and drops every
 * queued job.
 */
#include "TransferQueue.h"

#include <ModuleThreads.h>

#include <deque>
#include <mutex>

struct TransferQueue::State
{
    std::mutex mutex;
    std::deque<Job> jobs;
    int threads = 0;
    std::atomic<bool> stopping { false };

    /** One thread's loop: runs jobs until none is queued. */
    static void work (const std::shared_ptr<State>& state)
    {
        for (;;)
        {
            Job job;
            {
                const std::scoped_lock lock (state->mutex);
                // The count is lowered under the same lock that add takes, so a job pushed after
                // this point either finds room for a new thread or another running thread takes
                // it.
                if (state->jobs.empty() || state->stopping)
                {
                    --state->threads;
                    return;
                }
                job = std::move (state->jobs.front());
                state->jobs.pop_front();
            }

            try { job(); }
            catch (...) {}   // a job reports its own failures; nothing leaves the thread
        }
    }

    void stop()
    {
        stopping = true;
        const std::scoped_lock lock (mutex);
        jobs.clear();
    }
};

TransferQueue& TransferQueue::getInstance()
{
    static TransferQueue queue;
    return queue;
}

TransferQueue::TransferQueue() : state (std::make_shared<State>()) {}

bool TransferQueue::add (Job job)
{
    {
        const std::scoped_lock lock (state->mutex);
        if (state->stopping)
            return false;
        state->jobs.push_back (std::move (job));
        if (state->threads >= maxThreads)
            return true;
        ++state->threads;
    }

    const bool started = backend::ModuleThreads::getInstance().start (
        [s = state] { State::work (s); },
        [s = state] { s->stop(); });
    if (started)
        return true;

    // No thread: a drain is under way. The job was never taken.
    const std::scoped_lock lock (state->mutex);
    --state->threads;
    if (state->threads == 0)
        state->jobs.clear();
    return state->threads > 0;
}

bool TransferQueue::isStopping() const noexcept
{
    return state->stopping;
}
