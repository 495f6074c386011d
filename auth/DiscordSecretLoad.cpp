/*
 * Runs the Discord client secret's load on a module thread and hands its result to any waiting
 * thread. start creates the shared state, and the thread fills it through finish. waitFor blocks
 * on a condition variable until then, and end asks the load to stop and may wait a bounded time. A
 * mutex guards the result, and an atomic flag lets end check completion without taking the lock.
 */
#include "DiscordSecretLoad.h"

#include "Logger.h"
#include "ModuleThreads.h"

namespace auth
{
namespace
{
// Constant-initialised and trivially destroyed: still there while the
// statics go.
std::atomic<bool> endsWithoutWaiting { false };
} // namespace

std::shared_ptr<DiscordSecretLoad> DiscordSecretLoad::start (const juce::File& folder)
{
    // The thread's lambda owns a copy of this shared_ptr, so the state lives as long as either the
    // thread or its holder.
    auto load = std::make_shared<DiscordSecretLoad>();

    // The provider's end or the module's cuts the wait for the lock short;
    // the store's own answer is not waited for long.
    const bool started = backend::ModuleThreads::getInstance().start ([load, folder]
    {
        const auto stopped = [&load] { return load->isStopRequested(); };
        std::string secret;
        try
        {
            secret = loadDiscordClientSecret (folder, stopped);
        }
        catch (...)
        {
            Logger::getInstance().error ("Discord client secret: its load failed unexpectedly");
        }

        // A stopped load read nothing, so it does not claim that no secret exists.
        if (secret.empty() && ! stopped())
            Logger::getInstance().warn ("Discord client secret not found");
        load->finish (std::move (secret));
    }, [load] { load->requestStop(); });

    // With no thread started, finishing here at once keeps every waiter from waiting out its full
    // timeout.
    if (! started)
    {
        Logger::getInstance().warn ("Discord client secret not loaded: no thread is available");
        load->finish ({});
    }
    return load;
}

std::optional<std::string> DiscordSecretLoad::waitFor (std::chrono::milliseconds timeout) const
{
    std::unique_lock lock (mutex);
    // The predicate is checked first and after each wakeup, so an already finished load returns
    // immediately and a spurious wakeup does not end the wait early.
    finished.wait_for (lock, timeout, [this] { return loaded.has_value(); });
    return loaded;
}

bool DiscordSecretLoad::end (std::chrono::milliseconds bound)
{
    const bool stoppedBefore = requestStop();
    // When the module's stop came first, its drain has already waited for the load, so end does
    // not wait again.
    if (done.load() || stoppedBefore || endsWithoutWaiting.load())
        return true;
    return waitFor (bound).has_value();
}

void DiscordSecretLoad::endsWithoutWaitingFromNowOn() noexcept
{
    endsWithoutWaiting.store (true);
}

void DiscordSecretLoad::finish (std::string secret)
{
    {
        const std::scoped_lock lock (mutex);
        // The result is set under the mutex so that waitFor's predicate sees it. The notification
        // follows once the lock is released.
        loaded = std::move (secret);
    }
    done.store (true);
    finished.notify_all();
}
} // namespace auth
