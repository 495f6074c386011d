/*
 * Microsoft sign-in requests, made without a client secret. Each method builds its form body on
 * the message thread and returns work that runs later on a request thread, capturing its body and
 * addresses by value so the work never touches the provider. The code exchange posts to the common
 * v2.0 token endpoint and then reads the user from Graph's "/v1.0/me". Refresh posts to the same
 * endpoint and reads only tokens.
 */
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

// Microsoft's answers have their "id_token" read, and their "expires_in" is not held in 32 bits.
constexpr auth::answers::FormTokenRules microsoftTokenRules { true, false };

std::string tokenEndpoint()
{
    return auth::providerBaseUrl (auth::ProviderSite::microsoftLogin) + "/common/oauth2/v2.0/token";
}

OAuthResult postForTokens (const std::string& url, const std::string& body)
{
    const auto answer = auth::httpPostFormAnswer (url, body, auth::providerRequestTimeoutMs);
    auto result = auth::answers::readFormTokenAnswer (answer.body, microsoftTokenRules);
    // Only a failed answer can refuse the grant for good; refusesGrant also says no for any 5xx,
    // whatever its body.
    result.refusedForGood = ! result.success && auth::answers::refusesGrant (answer.status, answer.body);
    return result;
}
} // namespace

MicrosoftOAuth::MicrosoftOAuth()
    : BrowserSignInProvider ("MicrosoftOAuth", false)
{
}

auth::ProviderRequests::Work MicrosoftOAuth::exchangeCodeForToken (const std::string& code) const
{
    // The code_verifier is the one whose challenge went out with the authorization request, and
    // redirect_uri must match that request's.
    auto body = auth::formRequestBody ({ { "client_id", getClientId() },
                                         { "grant_type", "authorization_code" },
                                         { "code", code },
                                         { "redirect_uri", getRedirectUri() },
                                         { "code_verifier", getCodeVerifier() } });

    return [body = std::move (body), url = tokenEndpoint(),
            graphBase = auth::providerBaseUrl (auth::ProviderSite::microsoftGraph)]
    {
        // The inner lambdas take the closure's own copies by reference, which live for as long as
        // this call runs.
        return auth::tokensThenUser ([&] { return postForTokens (url, body); },
                                     "Token exchange failed: ",
                                     [&] (const std::string& accessToken) { return fetchUserInfo (graphBase, accessToken); });
    };
}

auth::ProviderRequests::Work MicrosoftOAuth::refreshTokens (const std::string& refreshToken) const
{
    // An empty refresh token fails without a request, yet still yields work, so the callback still
    // comes.
    if (refreshToken.empty())
        return [] { return auth::failedResult ("Missing refresh token"); };

    auto body = auth::formRequestBody ({ { "client_id", getClientId() },
                                         { "grant_type", "refresh_token" },
                                         { "refresh_token", refreshToken },
                                         { "scope", refreshScope } });

    return [body = std::move (body), url = tokenEndpoint()]
    {
        // An exception from the request becomes a failed result instead of leaving the request
        // thread.
        try
        {
            return postForTokens (url, body);
        }
        catch (const std::exception& e)
        {
            return auth::failedRequest ("Token refresh failed: ", e);
        }
    };
}

OAuthResult MicrosoftOAuth::fetchUserInfo (const std::string& graphBase, const std::string& accessToken)
{
    try
    {
        return auth::answers::readGraphUser (auth::httpGet (graphBase + "/v1.0/me", "Bearer " + accessToken,
                                                            auth::providerRequestTimeoutMs));
    }
    catch (const std::exception& e)
    {
        return auth::failedResult (std::string ("Failed to get user info: ") + e.what());
    }
}

bool MicrosoftOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    // Unlike Google's, there is no margin: expiresAt equal to now is already invalid, and 0 is
    // never valid.
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

std::string MicrosoftOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "00000000-0000-4000-8000-00000000a11c";
}
