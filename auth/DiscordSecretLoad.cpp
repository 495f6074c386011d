#include "DiscordSecretLoad.h"

#include "Logger.h"
#include "ModuleThreads.h"

namespace auth
{
std::shared_ptr<DiscordSecretLoad> DiscordSecretLoad::start (const juce::File& folder)
{
    auto load = std::make_shared<DiscordSecretLoad>();

    // The load ends by itself once the lock's wait and the store have
    // answered; nothing can cut either short.
    const bool started = backend::ModuleThreads::getInstance().start ([load, folder]
    {
        std::string secret;
        try
        {
            secret = loadDiscordClientSecret (folder);
        }
        catch (...)
        {
            Logger::getInstance().error ("Discord client secret: its load failed unexpectedly");
        }

        if (secret.empty())
            Logger::getInstance().warn ("Discord client secret not found");
        load->finish (std::move (secret));
    }, {});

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
