#include "CrossProcessLock.h"

#include <algorithm>

namespace platform
{
std::unique_ptr<CrossProcessLock> CrossProcessLock::acquireUnless (const std::string& name,
                                                                   std::chrono::milliseconds timeout,
                                                                   const std::function<bool()>& stopped)
{
    using namespace std::chrono;
    constexpr milliseconds turn { 200 };
    const auto deadline = steady_clock::now() + timeout;

    while (! stopped())
    {
        const auto left = duration_cast<milliseconds> (deadline - steady_clock::now());
        if (auto lock = acquire (name, std::clamp (left, milliseconds (0), turn)))
            return lock;
        if (left.count() <= 0)
            break;
    }
    return nullptr;
}
} // namespace platform
