#include "SharedOAuthManagers.h"

#include "DiscordSecretLoad.h"
#include "Logger.h"

#include <juce_events/juce_events.h>

#include <string>

namespace
{
struct ProviderSlot
{
    std::shared_ptr<OAuthManager>& pointer;
    OAuthProvider provider;
    const char* name;
};

/** The process's providers. They go with the module's statics, after the exit
    entry point has ended their work, or at a process exit that came without
    it: there no provider's end may wait. They go in the reverse order of
    their creation. */
struct ProcessProviders
{
    std::shared_ptr<OAuthManager> google;
    std::shared_ptr<OAuthManager> github;
    std::shared_ptr<OAuthManager> discord;
    std::shared_ptr<OAuthManager> microsoft;

    ~ProcessProviders() { auth::DiscordSecretLoad::endsWithoutWaitingFromNowOn(); }
};
} // namespace

SharedOAuthManagers getSharedOAuthManagers()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The Logger must outlive the providers, whose destructors log at unload.
    // Statics go in reverse order of creation, so it is created before them.
    auto& log = Logger::getInstance();

    static ProcessProviders providers;
    auto& [google, github, discord, microsoft] = providers;

    for (const auto& slot : { ProviderSlot { google,    OAuthProvider::google,    "Google" },
                              ProviderSlot { github,    OAuthProvider::github,    "GitHub" },
                              ProviderSlot { discord,   OAuthProvider::discord,   "Discord" },
                              ProviderSlot { microsoft, OAuthProvider::microsoft, "Microsoft" } })
    {
        if (slot.pointer == nullptr)
        {
            log.info (std::string ("Creating process-level singleton ") + slot.name + " OAuth manager");
            slot.pointer = createOAuthManager (slot.provider);
        }
    }

    return { google, github, discord, microsoft };
}

namespace auth
{
void createFallbackProviders (SharedOAuthManagers& providers)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();

    for (const auto& slot : { ProviderSlot { providers.googleOAuth,    OAuthProvider::google,    "Google" },
                              ProviderSlot { providers.githubOAuth,    OAuthProvider::github,    "GitHub" },
                              ProviderSlot { providers.discordOAuth,   OAuthProvider::discord,   "Discord" },
                              ProviderSlot { providers.microsoftOAuth, OAuthProvider::microsoft, "Microsoft" } })
    {
        if (slot.pointer == nullptr)
        {
            log.info (std::string ("Creating fallback ") + slot.name + " OAuth manager (no shared manager provided)");
            slot.pointer = createOAuthManager (slot.provider);
        }
        else
        {
            log.info (std::string ("Using shared ") + slot.name + " OAuth manager from controller");
        }
    }
}
} // namespace auth
