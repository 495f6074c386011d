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

#include <juce_core/juce_core.h>


namespace
{
// The application registration that accepts the loopback redirect.
constexpr const char* googleClientId = "000000000000-quillmerelocalstandin00000000000.apps.googleusercontent.com";

constexpr int requestTimeoutMs = auth::providerRequestTimeoutMs;

using auth::jsonRequestBody;

std::string textOf (const juce::var& object, const char* key)
{
    return object.getProperty (key, juce::var()).toString().toStdString();
}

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
        const auto json = juce::JSON::parse (juce::String::fromUTF8 (auth::httpGet (url, "Bearer " + accessToken, requestTimeoutMs).c_str()));

        if (! json.isObject() && ! json.isArray())
        {
            outcome = failure ("Invalid user info response");
        }
        else
        {
            outcome.success = true;
            outcome.accessToken = accessToken;
            outcome.email = textOf (json, "email");
            outcome.userId = textOf (json, "id");
            log.info ("User info retrieved: " + redactForLog (outcome.email) + " (ID: " + redactForLog (outcome.userId) + ")");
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
    OAuthResult result;

    const auto json = juce::JSON::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())));
    if (! json.isObject() && ! json.isArray())
    {
        result.errorMessage = "Invalid token response";
        return result;
    }

    if (json.hasProperty ("error"))
    {
        result.errorMessage = json.hasProperty ("error_description") ? textOf (json, "error_description")
                                                                     : "Unknown OAuth error";
        Logger::getInstance().error ("OAuth token error: " + redactForLog (result.errorMessage));
        return result;
    }

    result.success = true;
    result.accessToken = textOf (json, "access_token");
    result.refreshToken = textOf (json, "refresh_token");
    result.idToken = textOf (json, "id_token");
    result.expiresIn = json.hasProperty ("expires_in") ? static_cast<std::int64_t> (static_cast<juce::int64> (json.getProperty ("expires_in", 3600)))
                                                       : 3600;
    Logger::getInstance().info ("OAuth token parsed successfully, expires in " + std::to_string (result.expiresIn) + " seconds");
    return result;
}
