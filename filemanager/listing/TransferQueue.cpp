#include "TransferQueue.h"

#include <ExceptionText.h>
#include <LogRedaction.h>
#include <Logger.h>
#include <ModuleThreads.h>

#include <deque>
#include <mutex>

struct TransferQueue::State
{
    std::mutex mutex;
    std::deque<Job> jobs;
    int threads = 0;                      // under mutex
    std::atomic<bool> stopping { false }; // written under mutex

    /** One thread's loop: runs jobs until none is queued. */
    static void work (const std::shared_ptr<State>& state)
    {
        for (;;)
        {
            Job job;
            {
                const std::scoped_lock lock (state->mutex);
                if (state->jobs.empty() || state->stopping)
                {
                    state->leaveLocked();
                    return;
                }
                job = std::move (state->jobs.front());
                state->jobs.pop_front();
            }

            try
            {
                job();
            }
            catch (...)
            {
                // Every job ends its own item when it fails; what still gets
                // here is a fault of the job, said in the log. Nothing leaves
                // the thread.
                try
                {
                    Logger::getInstance().error ("Transfer lane: a job ended by an exception: "
                                                 + redactForLog (capForLog (currentExceptionText())));
                }
                catch (...)
                {
                }
            }
        }
    }

    /** A thread leaves. The last one out ends a stop: a queue stopped for good
        would refuse every transfer after the host started the module again. */
    void leaveLocked()
    {
        if (--threads == 0)
            stopping = false;
    }

    void stop()
    {
        const std::scoped_lock lock (mutex);
        jobs.clear();
        // With no thread left nothing could end the stop again.
        if (threads > 0)
            stopping = true;
    }
};

TransferQueue& TransferQueue::forUploads()
{
    static TransferQueue queue;
    return queue;
}

TransferQueue& TransferQueue::forChecks()
{
    static TransferQueue queue;
    return queue;
}

TransferQueue& TransferQueue::forListings()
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
    state->leaveLocked();
    if (state->threads == 0)
        state->jobs.clear();
    return state->threads > 0;
}

bool TransferQueue::isStopping() const noexcept
{
    return state->stopping;
}
