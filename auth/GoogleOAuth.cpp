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
    clientId = googleClientId;
    Logger::getInstance().info ("Google OAuth: token exchange via backend (secrets server-side)");
}

bool GoogleOAuth::isTokenValid (const std::string&, std::int64_t expiresAt) const
{
    return expiresAt - auth::currentUnixSeconds() > 300;
}

std::string GoogleOAuth::getTokenExchangeUrl()
{
    return backend::serviceBaseUrl() + "/api/auth/token-exchange";
}

void GoogleOAuth::exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback)
{
    Logger::getInstance().info ("Exchanging authorization code for access token (via backend proxy)");

    const auto body = jsonRequestBody ({ { "provider", "google" },
                                  { "code", code },
                                  { "code_verifier", getCodeVerifier() },
                                  { "redirect_uri", getRedirectUri() },
                                  { "grant_type", "authorization_code" } });

    auth::exchangeCodeThenFetchUser (
        [&] { return parseTokenResponse (auth::httpPostJson (getTokenExchangeUrl(), body, requestTimeoutMs)); },
        std::move (callback),
        [this] (const std::string& accessToken, auto completion) { fetchUserInfo (accessToken, std::move (completion)); });
}

void GoogleOAuth::refreshAccessToken (const std::string& refreshToken, std::function<void (const OAuthResult&)> callback)
{
    Logger::getInstance().info ("Refreshing access token (via backend proxy)");

    const auto body = jsonRequestBody ({ { "provider", "google" },
                                  { "refresh_token", refreshToken },
                                  { "grant_type", "refresh_token" } });

    OAuthResult outcome;
    try
    {
        const auto answer = auth::httpPostJsonAnswer (getTokenExchangeUrl(), body, requestTimeoutMs);
        outcome = parseTokenResponse (answer.body);
        outcome.refusedForGood = ! outcome.success && auth::answers::refusesGrant (answer.status, answer.body);
    }
    catch (const std::exception& e)
    {
        outcome = failure (std::string ("Token refresh failed: ") + e.what());
    }
    callback (outcome);
}

void GoogleOAuth::fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback)
{
    auto& log = Logger::getInstance();
    log.info ("Fetching user info from Google");

    OAuthResult outcome;
    try
    {
        const auto url = auth::providerBaseUrl (auth::ProviderSite::googleApi) + "/oauth2/v2/userinfo";
        outcome = auth::answers::readGoogleUser (auth::httpGet (url, "Bearer " + accessToken, requestTimeoutMs));
        if (outcome.success)
        {
            outcome.accessToken = accessToken;
            log.info ("User info retrieved: " + redactForLog (capForLog (outcome.email))
                      + " (ID: " + redactForLog (capForLog (outcome.userId)) + ")");
        }
    }
    catch (const std::exception& e)
    {
        outcome = failure (std::string ("Failed to get user info: ") + e.what());
    }
    callback (outcome);
}

OAuthResult GoogleOAuth::parseTokenResponse (const std::string& body)
{
    const auto result = auth::answers::readGoogleTokenAnswer (body);

    if (result.success)
        Logger::getInstance().info ("OAuth token parsed successfully, expires in " + std::to_string (result.expiresIn) + " seconds");
    else if (result.errorMessage != "Invalid token response")
        Logger::getInstance().error ("OAuth token error: " + redactForLog (capForLog (result.errorMessage)));
    return result;
}
