#include "DiscordSecretLoad.h"

#include "Logger.h"
#include "ModuleThreads.h"

#include <atomic>

namespace auth
{
std::shared_ptr<DiscordSecretLoad> DiscordSecretLoad::start (const juce::File& folder)
{
    auto load = std::make_shared<DiscordSecretLoad>();

    // The module's end cuts the wait for the lock short; the store's own
    // answer is not waited for long.
    const auto stopped = std::make_shared<std::atomic<bool>> (false);
    const bool started = backend::ModuleThreads::getInstance().start ([load, folder, stopped]
    {
        std::string secret;
        try
        {
            secret = loadDiscordClientSecret (folder, [&stopped] { return stopped->load(); });
        }
        catch (...)
        {
            Logger::getInstance().error ("Discord client secret: its load failed unexpectedly");
        }

        if (secret.empty() && ! stopped->load())
            Logger::getInstance().warn ("Discord client secret not found");
        load->finish (std::move (secret));
    }, [stopped] { stopped->store (true); });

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
    finished.wait_for (lock, timeout, [this] { return loaded.has_value(); });
    return loaded;
}

void DiscordSecretLoad::finish (std::string secret)
{
    {
        const std::scoped_lock lock (mutex);
        loaded = std::move (secret);
    }
    finished.notify_all();
}
} // namespace auth
