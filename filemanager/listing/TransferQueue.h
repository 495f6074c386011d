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

    Three lanes, so that no kind of work waits behind another: the uploads'
    (the file transfers, each may take minutes), the checks' (existence
    checks, free-name searches, folder markers: one small request or a few,
    which a user waits for at a question or a new folder) and the listings'
    (a scope's listing and the shared poll).

    A job ends its own item however it fails (jobguard::run); an exception
    that still leaves a job is logged, and the lane goes on with the next.

    Any thread. */
class TransferQueue
{
public:
    using Job = std::function<void()>;

    /** File uploads. */
    static TransferQueue& forUploads();

    /** Existence checks, free-name searches and folder markers. */
    static TransferQueue& forChecks();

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
