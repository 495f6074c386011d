#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform
{
/** A lock that every thread of every process of the current user respects,
    known by a name: a named mutex in the session's namespace on Windows, a
    file locked with flock in the user's runtime folder on Linux. Two
    acquisitions of one name exclude each other, in one process as in two;
    the system lets go of it when its holder's process ends, however it ends.

    acquire blocks until the lock is taken or timeout has passed: call it on a
    worker, never on the message thread where another process could keep the
    host waiting (unless the lock is only ever held across a few small file
    operations). The object may be released on any thread. */
class CrossProcessLock
{
public:
    /** Taken, or null when timeout passed first or the system could not make
        the lock. name: letters, digits, '.', '_' and '-'; anything else is
        replaced by '_'. */
    static std::unique_ptr<CrossProcessLock> acquire (const std::string& name,
                                                      std::chrono::milliseconds timeout) noexcept;

    /** As acquire, waiting in turns of at most 200 ms and giving up at the
        first turn after which stopped() answers true (a clear, a cancelled
        job, the module's end), so that a long wait never holds those up. */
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
