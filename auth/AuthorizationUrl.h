#pragma once

#include "OAuthProvider.h"

#include <string>

namespace auth
{
/** The port the sign-in's loopback callback server listens on. Every
    provider registration names it in its redirect URI. */
inline constexpr int callbackPort = 8080;

/** Where the browser comes back to: the numeric loopback address rather than
    "localhost", which a browser may resolve to the IPv6 address first, where
    nothing of ours listens. The code exchanges send exactly this text. */
inline constexpr const char* loopbackRedirectUri = "http://127.0.0.1:8080/callback";

/** What a provider's authorization request carries besides its fixed values. */
struct AuthorizationRequest
{
    std::string clientId;
    std::string redirectUri;
    std::string state;
    std::string codeChallenge;
};

/** The provider's authorization address (google, microsoft, github or
    discord): the site from providerBaseUrl(), the provider's path, then the
    provider's parameters in its order. Google's values are escaped by
    urlEncode(), the others' by the framework's escaping. Empty for a
    provider without browser sign-in. */
std::string buildAuthorizationUrl (OAuthProvider provider, const AuthorizationRequest& request);

/** Google's escaping: ASCII letters, digits and "-" "." "_" "~" are kept,
    every other byte becomes "%" and two lower-case hexadecimal digits. */
std::string urlEncode (const std::string& text);
} // namespace auth
