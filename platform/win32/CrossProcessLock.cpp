#include "CrossProcessLock.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include "WideText.h"

#include <future>
#include <thread>

namespace platform
{
using win32::widen;

// A mutex belongs to the thread that took it and only that thread may let it
// go, while our holders release on whichever thread is done with the lock.
// So each lock has a thread of its own that takes the mutex, waits for the
// release and then lets go of it.
struct CrossProcessLock::Held
{
    HANDLE release = nullptr;   // set when the holder is done
    std::thread owner;

    ~Held()
    {
        if (release != nullptr)
        {
            SetEvent (release);
            if (owner.joinable())
                owner.join();
            CloseHandle (release);
        }
    }
};

CrossProcessLock::CrossProcessLock (std::unique_ptr<Held> h) noexcept : held (std::move (h)) {}
CrossProcessLock::~CrossProcessLock() = default;

std::unique_ptr<CrossProcessLock> CrossProcessLock::acquire (const std::string& name,
                                                             std::chrono::milliseconds timeout) noexcept
{
    try
    {
        auto held = std::make_unique<Held>();
        held->release = CreateEventW (nullptr, TRUE, FALSE, nullptr);
        if (held->release == nullptr)
            return nullptr;

        const auto mutexName = widen ("Local\\com.quillmere.lock." + crossProcessLockName (name));
        const auto waitMs = static_cast<DWORD> (std::min<long long> (timeout.count() < 0 ? 0 : timeout.count(), 0x7fffffffLL));

        std::promise<bool> taken;
        auto answer = taken.get_future();
        held->owner = std::thread ([mutexName, waitMs, release = held->release, taken = std::move (taken)]() mutable
        {
            const auto mutex = CreateMutexW (nullptr, FALSE, mutexName.c_str());
            if (mutex == nullptr)
            {
                taken.set_value (false);
                return;
            }

            // An abandoned mutex (its holder's process ended while holding it)
            // is ours all the same.
            const auto waited = WaitForSingleObject (mutex, waitMs);
            const bool own = (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED);
            taken.set_value (own);
            if (own)
            {
                WaitForSingleObject (release, INFINITE);
                ReleaseMutex (mutex);
            }
            CloseHandle (mutex);
        });

        if (! answer.get())
        {
            held->owner.join();
            CloseHandle (held->release);
            held->release = nullptr;
            return nullptr;
        }
        return std::unique_ptr<CrossProcessLock> (new CrossProcessLock (std::move (held)));
    }
    catch (...)
    {
        return nullptr;
    }
}
} // namespace platform
