#include "MicrosoftOAuth.h"

#include "ProviderAnswers.h"
#include "ProviderHosts.h"
#include "ProviderHttp.h"
#include "ProviderResults.h"
#include "RequestBodies.h"
#include "UnixClock.h"


namespace
{
// The same scopes the authorization request asks for.
constexpr const char* refreshScope = "openid profile email offline_access User.Read";

constexpr auth::answers::FormTokenRules tokenRules { true, false };

std::string tokenEndpoint()
{
    return auth::providerBaseUrl (auth::ProviderSite::microsoftLogin) + "/common/oauth2/v2.0/token";
}

OAuthResult postForTokens (const std::string& body)
{
    const auto answer = auth::httpPostFormAnswer (tokenEndpoint(), body, auth::providerRequestTimeoutMs);
    auto result = auth::answers::readFormTokenAnswer (answer.body, tokenRules);
    result.refusedForGood = ! result.success && auth::answers::refusesGrant (answer.status, answer.body);
    return result;
}
} // namespace

MicrosoftOAuth::MicrosoftOAuth()
    : BrowserSignInProvider ("MicrosoftOAuth", false)
{
}

void MicrosoftOAuth::exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback)
{
    const auto body = auth::formRequestBody ({ { "client_id", getClientId() },
                                               { "grant_type", "authorization_code" },
                                               { "code", code },
                                               { "redirect_uri", getRedirectUri() },
                                               { "code_verifier", getCodeVerifier() } });

    auth::exchangeCodeThenFetchUser (
        [&] { return postForTokens (body); },
        std::move (callback),
        [this] (const std::string& accessToken, auto completion) { fetchUserInfo (accessToken, std::move (completion)); });
}

void MicrosoftOAuth::refreshAccessToken (const std::string& refreshToken, std::function<void (const OAuthResult&)> callback)
{
    if (refreshToken.empty())
    {
        callback (auth::failedResult ("Missing refresh token"));
        return;
    }

    const auto body = auth::formRequestBody ({ { "client_id", getClientId() },
                                               { "grant_type", "refresh_token" },
                                               { "refresh_token", refreshToken },
                                               { "scope", refreshScope } });
    OAuthResult outcome;
    try
    {
        outcome = postForTokens (body);
    }
    catch (const std::exception& e)
    {
        outcome = auth::failedResult (std::string ("Token refresh failed: ") + e.what());
    }
    callback (outcome);
}

void MicrosoftOAuth::fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback)
{
    OAuthResult outcome;
    try
    {
        const auto url = auth::providerBaseUrl (auth::ProviderSite::microsoftGraph) + "/v1.0/me";
        outcome = auth::answers::readGraphUser (auth::httpGet (url, "Bearer " + accessToken, auth::providerRequestTimeoutMs));
    }
    catch (const std::exception& e)
    {
        outcome = auth::failedResult (std::string ("Failed to get user info: ") + e.what());
    }
    callback (outcome);
}

bool MicrosoftOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

std::string MicrosoftOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "00000000-0000-4000-8000-00000000a11c";
}
