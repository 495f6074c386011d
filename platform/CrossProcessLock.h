#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform
{
/** A lock that every thread of every process of the current user respects,
    known by a name: a named mutex in the session's namespace on Windows, a
    file locked with flock in a folder only the user can reach on Linux (the
    session's runtime folder, else one beside the user's application data).
    Two acquisitions of one name exclude each other, in one process as in
    two; the system lets go of it when its holder's process ends, however it
    ends.

    acquire blocks until the lock is taken or timeout has passed: call it on a
    worker, never on the message thread where another process could keep the
    host waiting (unless the lock is only ever held across a few small file
    operations). The object may be released on any thread, but not inside
    the OS's unload notification of the module (on Windows the release joins
    the thread that owns the mutex). */
class CrossProcessLock
{
public:
    /** Why there is no lock. */
    enum class Failure
    {
        none,           ///< taken
        heldByAnother,  ///< the time-out passed (or the wait was stopped) while another holder had it
        cannotMake      ///< the system refused the lock itself (its folder, file or mutex): waiting longer would not help
    };

    struct Attempt
    {
        std::unique_ptr<CrossProcessLock> lock;
        Failure failure = Failure::cannotMake;   // none exactly when lock is set
    };

    /** Taken, held by another until timeout passed, or not makeable. name:
        letters, digits, '.', '_' and '-'; anything else is replaced by '_'. */
    static Attempt tryAcquire (const std::string& name, std::chrono::milliseconds timeout) noexcept;

    /** As tryAcquire, waiting in turns of at most 200 ms and giving up at the
        first turn after which stopped() answers true (a clear, a cancelled
        job, the module's end), so that a long wait never holds those up. A
        lock that cannot be made ends the wait at once. */
    static Attempt tryAcquireUnless (const std::string& name, std::chrono::milliseconds timeout,
                                     const std::function<bool()>& stopped);

    /** tryAcquire's lock, or null whatever the reason. */
    static std::unique_ptr<CrossProcessLock> acquire (const std::string& name,
                                                      std::chrono::milliseconds timeout) noexcept;

    /** tryAcquireUnless's lock, or null whatever the reason. */
    static std::unique_ptr<CrossProcessLock> acquireUnless (const std::string& name,
                                                            std::chrono::milliseconds timeout,
                                                            const std::function<bool()>& stopped);

    ~CrossProcessLock();

    CrossProcessLock (const CrossProcessLock&) = delete;
    CrossProcessLock& operator= (const CrossProcessLock&) = delete;

    struct Held;

private:
    explicit CrossProcessLock (std::unique_ptr<Held>) noexcept;

    std::unique_ptr<Held> held;
};

/** name with every character acquire does not take replaced by '_'. */
std::string crossProcessLockName (const std::string& name);
} // namespace platform
