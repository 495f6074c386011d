/*
 * Picks the base URL that each provider site's requests go to. providerBaseUrl copies a base
 * address under the shared mutex: the one set for tests, or else the built-in one from
 * serviceaddress. It returns that base plus the site's path prefix, or the site's public host when
 * neither base is set. setProviderBaseUrlForTesting writes the shared override, so every thread
 * sees it on its next lookup.
 */
#include "ProviderHosts.h"

#include "ServiceAddress.h"

#include <mutex>

namespace auth
{
namespace
{
std::string withoutTrailingSlashes (std::string url)
{
    // Every trailing slash is dropped, so a base given as "x///" is stored as "x" and a prefix
    // adds exactly one slash. A string of slashes only becomes empty and so clears the override.
    while (! url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

const char* publicHost (ProviderSite site)
{
    switch (site)
    {
        case ProviderSite::googleAccounts: return "https://accounts.google.com";
        case ProviderSite::googleApi:      return "https://www.googleapis.com";
        case ProviderSite::microsoftLogin: return "https://login.microsoftonline.com";
        case ProviderSite::microsoftGraph: return "https://graph.microsoft.com";
        case ProviderSite::githubWeb:      return "https://github.com";
        case ProviderSite::githubApi:      return "https://api.github.com";
        case ProviderSite::discordWeb:     return "https://discord.com";
    }
    // Reached only for a value outside the enumerators, and then the host is empty.
    return "";
}

const char* standInPrefix (ProviderSite site)
{
    switch (site)
    {
        case ProviderSite::googleAccounts:
        // Both Google sites share one prefix, while the Microsoft and GitHub API sites each get
        // their own path beneath their web site's.
        case ProviderSite::googleApi:      return "/google";
        case ProviderSite::microsoftLogin: return "/microsoft";
        case ProviderSite::microsoftGraph: return "/microsoft/graph";
        case ProviderSite::githubWeb:      return "/github";
        case ProviderSite::githubApi:      return "/github/api";
        case ProviderSite::discordWeb:     return "/discord";
    }
    return "";
}

struct TestOverride
{
    std::mutex mutex;
    std::string standInBase;
};

TestOverride& testOverride()
{
    static TestOverride instance;
    return instance;
}
} // namespace

std::string providerBaseUrl (ProviderSite site)
{
    std::string standInBase;
    {
        auto& o = testOverride();
        const std::scoped_lock lock (o.mutex);
        standInBase = o.standInBase.empty() ? withoutTrailingSlashes (serviceaddress::builtInStandInUrl()) : o.standInBase;
    }

    // Requests go to the public hosts only when neither the test override nor the built-in address
    // is set.
    if (standInBase.empty())
        return publicHost (site);
    return standInBase + standInPrefix (site);
}

void setProviderBaseUrlForTesting (const std::string& standInBaseUrl)
{
    auto& o = testOverride();
    const std::scoped_lock lock (o.mutex);
    o.standInBase = withoutTrailingSlashes (standInBaseUrl);
}
} // namespace auth
