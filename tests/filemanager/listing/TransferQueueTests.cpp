// The module's transfer queues across the module's drain: running jobs are
// told to stop, and once they have ended the queue takes work again, as it
// must when a host starts the module anew without unloading it.

#include <LogReader.h>
#include <ModuleThreads.h>
#include <TransferQueue.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace
{
bool waitFor (const std::atomic<bool>& flag)
{
    for (int i = 0; i < 1000 && ! flag.load(); ++i)
        juce::Thread::sleep (10);
    return flag.load();
}
} // namespace

TEST (TransferQueues, StopTheirRunningJobsAtTheDrainAndTakeJobsAgainAfterIt)
{
    for (auto* queue : { &TransferQueue::forUploads(), &TransferQueue::forChecks(), &TransferQueue::forListings() })
    {
        std::atomic<bool> started { false }, sawStop { false }, laterJobRan { false };
        ASSERT_TRUE (queue->add ([&, queue]
        {
            started = true;
            for (int i = 0; i < 1000 && ! queue->isStopping(); ++i)   // a transfer polling its abort test
                juce::Thread::sleep (10);
            sawStop = queue->isStopping();
        }));
        ASSERT_TRUE (waitFor (started));

        EXPECT_EQ (backend::ModuleThreads::getInstance().drain (std::chrono::seconds (5)), 0);
        EXPECT_TRUE (sawStop.load());
        EXPECT_FALSE (queue->isStopping());

        EXPECT_TRUE (queue->add ([&] { laterJobRan = true; }));
        EXPECT_TRUE (waitFor (laterJobRan));
    }
}

TEST (TransferQueues, SayWhatAJobLetEscapeAndGoOnWithTheNext)
{
    for (auto* queue : { &TransferQueue::forUploads(), &TransferQueue::forChecks(), &TransferQueue::forListings() })
    {
        const testsupport::LogReader log;
        std::atomic<bool> nextRan { false };
        ASSERT_TRUE (queue->add ([] { throw std::runtime_error ("a job's own fault"); }));
        ASSERT_TRUE (queue->add ([] { throw 42; }));
        ASSERT_TRUE (queue->add ([&] { nextRan = true; }));

        EXPECT_TRUE (waitFor (nextRan));
        for (int i = 0; i < 1000 && log.count ("[ERROR] Transfer lane: a job ended by an exception: ") < 2; ++i)
            juce::Thread::sleep (10);
        EXPECT_EQ (log.count ("[ERROR] Transfer lane: a job ended by an exception: a job's own fault"), 1);
        EXPECT_EQ (log.count ("[ERROR] Transfer lane: a job ended by an exception: unknown exception"), 1);
    }
}
