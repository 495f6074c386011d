/*
 * Builds the stoppable and the pointer-only forms of acquisition on tryAcquire. The stoppable wait
 * cuts the time-out into turns of at most 200 ms and checks stopped() before each turn.
 */
#include "CrossProcessLock.h"

#include <algorithm>

namespace platform
{
CrossProcessLock::Attempt CrossProcessLock::tryAcquireUnless (const std::string& name,
                                                              std::chrono::milliseconds timeout,
                                                              const std::function<bool()>& stopped)
{
    using namespace std::chrono;
    constexpr milliseconds turn { 200 };
    const auto deadline = steady_clock::now() + timeout;

    Attempt attempt;
    // When stopped() is already true, no attempt is made and the result is heldByAnother with no
    // lock.
    attempt.failure = Failure::heldByAnother;
    while (! stopped())
    {
        // left goes negative once the deadline has passed, and the clamp turns that into one last
        // attempt that does not wait. For example, 450 ms gives turns of 200, 200 and 50 ms, then
        // one of 0 ms.
        const auto left = duration_cast<milliseconds> (deadline - steady_clock::now());
        attempt = tryAcquire (name, std::clamp (left, milliseconds (0), turn));

        // A lock the system will not make is not made by asking again: the
        // turns would spin without waiting.
        if (attempt.failure != Failure::heldByAnother || left.count() <= 0)
            return attempt;
    }
    // Reached only when stopped() answered true after a turn that found the lock held.
    return attempt;
}

std::unique_ptr<CrossProcessLock> CrossProcessLock::acquire (const std::string& name,
                                                             std::chrono::milliseconds timeout) noexcept
{
    return tryAcquire (name, timeout).lock;
}

std::unique_ptr<CrossProcessLock> CrossProcessLock::acquireUnless (const std::string& name,
                                                                   std::chrono::milliseconds timeout,
                                                                   const std::function<bool()>& stopped)
{
    return tryAcquireUnless (name, timeout, stopped).lock;
}
} // namespace platform
