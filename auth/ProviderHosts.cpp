#include "ProviderHosts.h"

#include <mutex>

namespace auth
{
namespace
{
// Demo builds compile the stand-ins' address in; nothing at run time can send
// a shipped plug-in's sign-in anywhere else.
// Read through a volatile pointer, so the address stays in the module as text
// the release checks can find.
#if defined (QM_SERVICE_OVERRIDE_URL)
const char* const volatile builtInStandInBase = QM_SERVICE_OVERRIDE_URL;
#else
const char* const volatile builtInStandInBase = "";
#endif

std::string withoutTrailingSlashes (std::string url)
{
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
    return "";
}

const char* standInPrefix (ProviderSite site)
{
    switch (site)
    {
        case ProviderSite::googleAccounts:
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
        standInBase = o.standInBase.empty() ? withoutTrailingSlashes (builtInStandInBase) : o.standInBase;
    }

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
