#pragma once

#include <string>

namespace auth
{
/** The provider sites the sign-in talks to. */
enum class ProviderSite
{
    googleAccounts,   // Google's authorization page
    googleApi,        // Google's user information
    microsoftLogin,   // Microsoft's identity platform
    microsoftGraph,   // Microsoft Graph (user information)
    githubWeb,        // GitHub's authorization page
    githubApi,        // GitHub's REST API (user information)
    discordWeb        // Discord's authorization page, token endpoint and API
};

/** Scheme and host of a provider site, no trailing slash.

    A shipped build always answers the providers' public HTTPS hosts. A demo
    build configured with QM_SERVICE_OVERRIDE_URL answers the stand-ins'
    prefixes under that address ("/google", "/microsoft",
    "/microsoft/graph", "/github", "/github/api", "/discord"), and tests set their own address through
    setProviderBaseUrlForTesting(). No user setting, file or environment
    variable changes it. Thread-safe. */
std::string providerBaseUrl (ProviderSite site);

/** Tests only: every provider site is answered under this stand-in address
    from now on (trailing slashes are dropped). An empty string restores the
    built-in hosts. */
void setProviderBaseUrlForTesting (const std::string& standInBaseUrl);
} // namespace auth
