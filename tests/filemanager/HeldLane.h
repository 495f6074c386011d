#pragma once

#include "MessagePump.h"
#include "TransferQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** Every thread of one of the module's lanes held by a job of the test, so
    that what is queued meanwhile waits behind them. The held jobs share the
    flags, not this object: they may outlive a failed test. Message thread. */
class HeldLane
{
public:
    explicit HeldLane (TransferQueue& queue) : lane (queue) {}
    ~HeldLane() { letGo(); }

    /** Queues one holding job per thread and pumps until each runs. The lane
        runs its jobs in order, so every job queued before has ended by then. */
    bool hold()
    {
        letGo();
        started = std::make_shared<std::atomic<int>> (0);
        released = std::make_shared<std::atomic<bool>> (false);
        for (int i = 0; i < TransferQueue::maxThreads; ++i)
            if (! lane.add ([&queue = lane, s = started, r = released]
                {
                    ++*s;
                    while (! r->load() && ! queue.isStopping())
                        juce::Thread::sleep (5);
                }))
                return false;
        return testsupport::pumpUntil ([s = started] { return s->load() == TransferQueue::maxThreads; });
    }

    /** Lets the holding jobs end; what waited behind them runs. */
    void letGo()
    {
        if (released != nullptr)
            released->store (true);
    }

    /** Lets the holding jobs end and pumps until every job that waited behind
        them has run and what those posted has been delivered. */
    bool runWhatWaited()
    {
        letGo();
        const bool ran = hold();
        letGo();
        return ran && testsupport::pumpPostedMessages();
    }

private:
    TransferQueue& lane;
    std::shared_ptr<std::atomic<int>> started;
    std::shared_ptr<std::atomic<bool>> released;
};
