#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport
{
/** Looks at condition() every few milliseconds, on the calling thread, until
    it holds or limit has passed; returns condition(). For a trace another
    thread or process leaves, where no message loop runs (see pumpUntil for
    work posted to the message thread). */
inline bool pollUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}
} // namespace testsupport
