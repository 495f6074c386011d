#include "CredentialLocking.h"

#include "CrossProcessLock.h"
#include "Logger.h"
#include "ModuleThreads.h"
#include "ProviderResults.h"
#include "TokenStorage.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace
{
class AcrossProcesses final : public CredentialLocking
{
public:
    void run (OAuthProvider provider, Held held, Step step, std::shared_ptr<SessionClock> clock, After after) override
    {
        const auto stopped = std::make_shared<std::atomic<bool>> (false);
        const auto name = lockName (provider);

        const bool started = backend::ModuleThreads::getInstance().start (
            [name, held = std::move (held), step = std::move (step), clock, after, stopped]() mutable
            {
                auto hold = held != nullptr ? std::move (held) : take (name, *stopped);
                if (stopped->load())
                    return;

                try
                {
                    step (hold);
                }
                catch (...)
                {
                    Logger::getInstance().error ("A step over the stored credential failed unexpectedly");
                }

                // The step keeps what it still needs of the lock.
                hold.reset();
                if (! stopped->load())
                    clock->post (std::move (after));
            },
            // The module is going: the wait for the lock ends and nothing is
            // handed back any more.
            [stopped] { stopped->store (true); });

        if (! started)
            Logger::getInstance().error ("A step over the stored credential could not be started: no thread is available");
    }

    Held tryNow (OAuthProvider provider) override
    {
        auto lock = platform::CrossProcessLock::acquire (lockName (provider), std::chrono::milliseconds (0));
        return lock != nullptr ? std::make_shared<Hold> (Hold { std::move (lock) }) : nullptr;
    }

private:
    /** The lock, waited for in short turns so that the module's exit ends
        the wait. */
    static Held take (const std::string& name, const std::atomic<bool>& stopped)
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds (lockWaitMs());

        while (! stopped.load())
        {
            const auto left = duration_cast<milliseconds> (deadline - steady_clock::now());
            if (auto lock = platform::CrossProcessLock::acquire (name, std::clamp (left, milliseconds (0), milliseconds (200))))
                return std::make_shared<Hold> (Hold { std::move (lock) });
            if (left.count() <= 0)
                break;
        }

        Logger::getInstance().warn ("The stored credential stayed locked by another step for too long");
        return nullptr;
    }
};
} // namespace

bool CredentialLocking::ifUnlocked (OAuthProvider provider, const std::function<void()>& fn)
{
    const auto held = tryNow (provider);
    if (held == nullptr)
        return false;
    fn();
    return true;
}

int CredentialLocking::lockWaitMs() noexcept
{
    return 2 * auth::providerRequestTimeoutMs + 1000;
}

std::string CredentialLocking::lockName (OAuthProvider provider)
{
    return "credential." + TokenStorage::providerToString (provider);
}

std::shared_ptr<CredentialLocking> CredentialLocking::acrossProcesses()
{
    static const auto locking = std::make_shared<AcrossProcesses>();
    return locking;
}
