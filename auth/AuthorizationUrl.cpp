/*
 * Builds the browser address that starts a provider's PKCE sign-in. buildAuthorizationUrl picks
 * one builder per provider, and that builder joins the site from providerBaseUrl(), a fixed path
 * and the query parameters in the provider's own order. The request's four values are escaped on
 * the way in: Google's by urlEncode() and the others' by frameworkEscaped(). Every challenge is
 * declared as S256.
 */
#include "AuthorizationUrl.h"

#include "ProviderHosts.h"

#include <juce_core/juce_core.h>

namespace auth
{
namespace
{
// Round-trips through juce::String, reading the bytes as UTF-8, so the framework's escaping can be
// applied to a std::string.
std::string frameworkEscaped (const std::string& text)
{
    return juce::URL::addEscapeChars (juce::String::fromUTF8 (text.c_str()), false, true).toStdString();
}

std::string googleUrl (const AuthorizationRequest& r)
{
    // The prompt value is appended already escaped, with its space written as %20; passing it
    // through urlEncode() would turn the '%' into %25.
    return providerBaseUrl (ProviderSite::googleAccounts) + "/o/oauth2/v2/auth"
         + "?client_id=" + urlEncode (r.clientId)
         + "&redirect_uri=" + urlEncode (r.redirectUri)
         + "&response_type=code"
         + "&scope=" + urlEncode ("openid email profile")
         + "&state=" + urlEncode (r.state)
         + "&access_type=offline"
         + "&code_challenge=" + urlEncode (r.codeChallenge)
         + "&code_challenge_method=S256"
         + "&prompt=select_account%20consent";
}

std::string microsoftUrl (const AuthorizationRequest& r)
{
    // response_mode=query asks for the code and state in the query string, which is the only place
    // parseCallbackRequest looks for parameters.
    return providerBaseUrl (ProviderSite::microsoftLogin) + "/common/oauth2/v2.0/authorize"
         + "?client_id=" + frameworkEscaped (r.clientId)
         + "&response_type=code"
         + "&redirect_uri=" + frameworkEscaped (r.redirectUri)
         + "&scope=" + frameworkEscaped ("openid profile email offline_access User.Read")
         + "&response_mode=query"
         + "&state=" + frameworkEscaped (r.state)
         + "&code_challenge=" + frameworkEscaped (r.codeChallenge)
         + "&code_challenge_method=S256"
         + "&prompt=select_account";
}

std::string githubUrl (const AuthorizationRequest& r)
{
    return providerBaseUrl (ProviderSite::githubWeb) + "/login/oauth/authorize"
         + "?client_id=" + frameworkEscaped (r.clientId)
         + "&response_type=code"
         + "&redirect_uri=" + frameworkEscaped (r.redirectUri)
         + "&scope=" + frameworkEscaped ("read:user user:email")
         + "&state=" + frameworkEscaped (r.state)
         + "&code_challenge=" + frameworkEscaped (r.codeChallenge)
         + "&code_challenge_method=S256";
}

std::string discordUrl (const AuthorizationRequest& r)
{
    return providerBaseUrl (ProviderSite::discordWeb) + "/oauth2/authorize"
         + "?client_id=" + frameworkEscaped (r.clientId)
         + "&response_type=code"
         + "&redirect_uri=" + frameworkEscaped (r.redirectUri)
         + "&scope=" + frameworkEscaped ("identify email")
         + "&state=" + frameworkEscaped (r.state)
         + "&code_challenge=" + frameworkEscaped (r.codeChallenge)
         + "&code_challenge_method=S256"
         + "&prompt=consent";
}
} // namespace

std::string buildAuthorizationUrl (OAuthProvider provider, const AuthorizationRequest& request)
{
    switch (provider)
    {
        case OAuthProvider::google:    return googleUrl (request);
        case OAuthProvider::microsoft: return microsoftUrl (request);
        case OAuthProvider::github:    return githubUrl (request);
        case OAuthProvider::discord:   return discordUrl (request);
        // These two providers fall through to the empty result, and so does any enum value not
        // listed here.
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    // An empty string means the provider has no browser sign-in; callers must check for it.
    return {};
}

std::string urlEncode (const std::string& text)
{
    static constexpr char digits[] = "0123456789abcdef";

    std::string encoded;
    // The worst case is three output characters per input byte, when every byte is escaped.
    encoded.reserve (text.size() * 3);
    for (const char c : text)
    {
        // Without the unsigned cast, a byte of 0x80 or above would give a negative char, and
        // shifting it would index outside digits.
        const auto byte = static_cast<unsigned char> (c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                       || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (kept)
        {
            encoded += c;
        }
        else
        {
            // For example, a space (0x20) gives digits[2] and digits[0], so it becomes %20; each
            // byte of a multi-byte UTF-8 character is escaped on its own.
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        }
    }
    return encoded;
}
} // namespace auth
