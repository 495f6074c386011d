#pragma once

#include <atomic>
#include <functional>
#include <memory>

/** A queue of blob transfers of the module. Jobs run on at most maxThreads
    threads registered with backend::ModuleThreads, started when work arrives
    and ended when the queue is empty, so no Files page waits for a transfer
    when it closes; the module's unload stops them (queued jobs are dropped,
    running ones see isStopping() and abort their transfer). Once every
    thread of a stopped queue has ended, the queue takes jobs again: a host
    may start the module anew without unloading it.

    Two queues, so that neither kind of work waits behind the other: the
    uploads' (existence checks, free-name searches, uploads) and the
    listings' (a scope's listing and the shared poll).

    Any thread. */
class TransferQueue
{
public:
    using Job = std::function<void()>;

    /** Existence checks, free-name searches and uploads. */
    static TransferQueue& getInstance();

    /** Scope listings. */
    static TransferQueue& forListings();

    /** False when the job cannot run (the module is unloading): it is then
        dropped without running. */
    bool add (Job job);

    /** True once the module's unload has asked the transfers to stop, until
        the last of them has ended; a job polls it through its transfer's
        abort test. */
    bool isStopping() const noexcept;

    static constexpr int maxThreads = 4;

private:
    struct State;
    TransferQueue();
    std::shared_ptr<State> state;
};
