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
//
// The release joins that thread: it must, or the thread could still be in
// this module's code when the module is unmapped. So no lock may be released
// inside the module's detach, where the join would wait for a thread that
// waits for the loader lock: the exit entry point lets go of every lock the
// module's steps keep between them, and the steps that still run are drained
// there, before the static objects go.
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

CrossProcessLock::Attempt CrossProcessLock::tryAcquire (const std::string& name, std::chrono::milliseconds timeout) noexcept
{
    Attempt attempt;
    try
    {
        auto held = std::make_unique<Held>();
        held->release = CreateEventW (nullptr, TRUE, FALSE, nullptr);
        if (held->release == nullptr)
            return attempt;

        const auto mutexName = widen ("Local\\com.quillmere.lock." + crossProcessLockName (name));
        const auto waitMs = static_cast<DWORD> (std::min<long long> (timeout.count() < 0 ? 0 : timeout.count(), 0x7fffffffLL));

        std::promise<Failure> taken;
        auto answer = taken.get_future();
        held->owner = std::thread ([mutexName, waitMs, release = held->release, taken = std::move (taken)]() mutable
        {
            const auto mutex = CreateMutexW (nullptr, FALSE, mutexName.c_str());
            if (mutex == nullptr)
            {
                taken.set_value (Failure::cannotMake);
                return;
            }

            // An abandoned mutex (its holder's process ended while holding it)
            // is ours all the same.
            const auto waited = WaitForSingleObject (mutex, waitMs);
            const bool own = (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED);
            taken.set_value (own ? Failure::none : waited == WAIT_TIMEOUT ? Failure::heldByAnother : Failure::cannotMake);
            if (own)
            {
                WaitForSingleObject (release, INFINITE);
                ReleaseMutex (mutex);
            }
            CloseHandle (mutex);
        });

        const auto failure = answer.get();
        if (failure != Failure::none)
        {
            held->owner.join();
            CloseHandle (held->release);
            held->release = nullptr;
            attempt.failure = failure;
            return attempt;
        }
        attempt.lock.reset (new CrossProcessLock (std::move (held)));
        attempt.failure = Failure::none;
        return attempt;
    }
    catch (...)
    {
        // No thread for the mutex, or no memory: the lock cannot be made.
        attempt.lock.reset();
        attempt.failure = Failure::cannotMake;
        return attempt;
    }
}
} // namespace platform
