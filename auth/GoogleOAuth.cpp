/*
 * Google sign-in: both the code exchange and the refresh go as JSON to the backend's
 * token-exchange endpoint, which holds the client secret. The exchange is then completed with the
 * user from Google's userinfo API. Each request's work captures only copies of its body and URL,
 * and runs on a request thread. parseTokenResponse reads every token answer, and fetchUserInfo
 * reads the user. A refresh returns tokens only, without a user step, and judges whether Google
 * refused the grant for good.
 */
#include "GoogleOAuth.h"

#include "BackendBaseUrl.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "ProviderAnswers.h"
#include "ProviderHosts.h"
#include "ProviderHttp.h"
#include "ProviderResults.h"
#include "RequestBodies.h"
#include "UnixClock.h"


namespace
{
// The application registration that accepts the loopback redirect.
constexpr const char* googleClientId = "000000000000-quillmerelocalstandin00000000000.apps.googleusercontent.com";

// Every Google request shares the providers' common timeout.
constexpr int requestTimeoutMs = auth::providerRequestTimeoutMs;

using auth::jsonRequestBody;

OAuthResult failure (std::string message)
{
    return auth::failedResult (std::move (message));
}
} // namespace

GoogleOAuth::GoogleOAuth()
    : BrowserSignInProvider ("GoogleOAuth", true)
{
    // The id is set in the constructor body, after the base class is built, rather than returned
    // by an override.
    clientId = googleClientId;
    Logger::getInstance().info ("Google OAuth: token exchange via backend (secrets server-side)");
}

bool GoogleOAuth::isTokenValid (const std::string&, std::int64_t expiresAt) const
{
    // The token argument is not looked at: only the expiry matters, with a 300 s margin. An
    // expiresAt of now+301 is valid, and now+300 is not, so a token is renewed before its last
    // five minutes.
    return expiresAt - auth::currentUnixSeconds() > 300;
}

// The exchange and the refresh share this one endpoint; the grant_type in the body tells them
// apart.
std::string GoogleOAuth::getTokenExchangeUrl()
{
    return backend::serviceBaseUrl() + "/api/auth/token-exchange";
}

auth::ProviderRequests::Work GoogleOAuth::exchangeCodeForToken (const std::string& code) const
{
    // The code_verifier lets the backend complete the PKCE exchange. The provider field selects
    // Google on the shared endpoint.
    auto body = jsonRequestBody ({ { "provider", "google" },
                                   { "code", code },
                                   { "code_verifier", getCodeVerifier() },
                                   { "redirect_uri", getRedirectUri() },
                                   { "grant_type", "authorization_code" } });

    return [body = std::move (body), url = getTokenExchangeUrl(),
            apiBase = auth::providerBaseUrl (auth::ProviderSite::googleApi)]
    {
        Logger::getInstance().info ("Exchanging authorization code for access token (via backend proxy)");
        // Only the body is parsed here; the HTTP status is not used by the exchange, unlike the
        // refresh below.
        return auth::tokensThenUser ([&] { return parseTokenResponse (auth::httpPostJson (url, body, requestTimeoutMs)); },
                                     "Token exchange failed: ",
                                     [&] (const std::string& accessToken) { return fetchUserInfo (apiBase, accessToken); });
    };
}

auth::ProviderRequests::Work GoogleOAuth::refreshTokens (const std::string& refreshToken) const
{
    auto body = jsonRequestBody ({ { "provider", "google" },
                                   { "refresh_token", refreshToken },
                                   { "grant_type", "refresh_token" } });

    // The refresh captures no API base, because no user is fetched: the result carries the tokens
    // only.
    return [body = std::move (body), url = getTokenExchangeUrl()]
    {
        Logger::getInstance().info ("Refreshing access token (via backend proxy)");
        try
        {
            // The Answer variant is used so that the status is available to refusesGrant below.
            const auto answer = auth::httpPostJsonAnswer (url, body, requestTimeoutMs);
            auto outcome = parseTokenResponse (answer.body);
            // A failed refresh is marked refused for good only when the status and body say so. A
            // success always leaves it false.
            outcome.refusedForGood = ! outcome.success && auth::answers::refusesGrant (answer.status, answer.body);
            return outcome;
        }
        catch (const std::exception& e)
        {
            // failedRequest builds the failure from the prefix and the exception, so a network
            // error ends as a result, not as a throw.
            return auth::failedRequest ("Token refresh failed: ", e);
        }
    };
}

OAuthResult GoogleOAuth::fetchUserInfo (const std::string& apiBase, const std::string& accessToken)
{
    auto& log = Logger::getInstance();
    log.info ("Fetching user info from Google");

    try
    {
        // The userinfo request sends no extra headers, unlike the token requests sent with
        // jsonApiHeaders elsewhere.
        auto outcome = auth::answers::readGoogleUser (auth::httpGet (apiBase + "/oauth2/v2/userinfo", "Bearer " + accessToken,
                                                                     requestTimeoutMs));
        if (outcome.success)
        {
            // The token used for the request is set on the result, so a successful user result
            // also carries the access token.
            outcome.accessToken = accessToken;
            log.info ("User info retrieved: " + redactForLog (capForLog (outcome.email))
                      + " (ID: " + redactForLog (capForLog (outcome.userId)) + ")");
        }
        return outcome;
    }
    catch (const std::exception& e)
    {
        return failure (std::string ("Failed to get user info: ") + e.what());
    }
}

OAuthResult GoogleOAuth::parseTokenResponse (const std::string& body)
{
    const auto result = auth::answers::readGoogleTokenAnswer (body);

    // expiresIn is in seconds, as the log line says. It is not an absolute time like the expiresAt
    // that isTokenValid checks.
    if (result.success)
        Logger::getInstance().info ("OAuth token parsed successfully, expires in " + std::to_string (result.expiresIn) + " seconds");
    else if (result.errorMessage != "Invalid token response")
        Logger::getInstance().error ("OAuth token error: " + redactForLog (capForLog (result.errorMessage)));
    return result;
}
