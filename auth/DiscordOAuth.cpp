#include "DiscordOAuth.h"

#include "AppDataDirectory.h"
#include "DiscordClientSecret.h"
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
const std::vector<std::string> apiHeaders { "Accept: application/json", "User-Agent: quillmere" };

constexpr auth::answers::FormTokenRules tokenRules { false, true };
} // namespace

DiscordOAuth::DiscordOAuth()
    : BrowserSignInProvider ("DiscordOAuth", false)
{
    if (! loadClientSecret())
        Logger::getInstance().warn ("Discord client secret not found");
}

void DiscordOAuth::authenticate (std::function<void (const OAuthResult&)> callback)
{
    if (clientSecret.empty())
        Logger::getInstance().info ("Discord client secret not found; using PKCE-only flow");
    BrowserSignInProvider::authenticate (std::move (callback));
}

OAuthResult DiscordOAuth::postForTokens (std::string body, const char* stepName) const
{
    if (! clientSecret.empty())
        body += "&" + auth::formRequestBody ({ { "client_secret", clientSecret } });

    const auto url = auth::providerBaseUrl (auth::ProviderSite::discordWeb) + "/api/oauth2/token";
    const auto answer = auth::httpPostFormAnswer (url, body, auth::providerRequestTimeoutMs, apiHeaders);
    Logger::getInstance().info (std::string ("Discord ") + stepName + " response length: " + std::to_string (answer.body.size()));
    auto result = auth::answers::readFormTokenAnswer (answer.body, tokenRules);
    result.refusedForGood = ! result.success && auth::answers::refusesGrant (answer.status, answer.body);
    return result;
}

void DiscordOAuth::completeWithUser (const std::optional<OAuthResult>& parsed, const OAuthResult& failure,
                                     const std::function<void (const OAuthResult&)>& callback)
{
    // The callback runs outside the callers' handlers, so an exception of its
    // own is not taken for a failed request, and it runs once.
    if (parsed.has_value() && parsed->success)
        fetchUserInfo (parsed->accessToken, auth::AttachUserInfo { *parsed, callback });
    else
        callback (parsed.has_value() ? *parsed : failure);
}

void DiscordOAuth::exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback)
{
    const auto body = auth::formRequestBody ({ { "client_id", getClientId() },
                                               { "grant_type", "authorization_code" },
                                               { "code", code },
                                               { "redirect_uri", getRedirectUri() },
                                               { "code_verifier", getCodeVerifier() } });
    std::optional<OAuthResult> parsed;
    OAuthResult failure;
    try
    {
        parsed = postForTokens (body, "token exchange");
        Logger::getInstance().info ("Discord token exchange parsed - success: " + auth::describeParsedTokenForLog (*parsed));
    }
    catch (const std::exception& e)
    {
        parsed.reset();
        failure = auth::failedResult (std::string ("Token exchange failed: ") + e.what());
    }
    completeWithUser (parsed, failure, callback);
}

void DiscordOAuth::refreshAccessToken (const std::string& refreshToken, std::function<void (const OAuthResult&)> callback)
{
    Logger::getInstance().info ("DiscordOAuth::refreshAccessToken called");
    if (refreshToken.empty())
    {
        callback (auth::failedResult ("Missing refresh token"));
        return;
    }

    const auto body = auth::formRequestBody ({ { "client_id", getClientId() },
                                               { "grant_type", "refresh_token" },
                                               { "refresh_token", refreshToken } });
    std::optional<OAuthResult> parsed;
    OAuthResult failure;
    try
    {
        parsed = postForTokens (body, "token refresh");
    }
    catch (const std::exception& e)
    {
        parsed.reset();
        failure = auth::failedResult (std::string ("Token refresh failed: ") + e.what());
    }
    completeWithUser (parsed, failure, callback);
}

void DiscordOAuth::fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback)
{
    auto& log = Logger::getInstance();

    OAuthResult outcome;
    try
    {
        const auto url = auth::providerBaseUrl (auth::ProviderSite::discordWeb) + "/api/users/@me";
        const auto answer = auth::httpGet (url, "Bearer " + accessToken, auth::providerRequestTimeoutMs, apiHeaders);
        log.info ("Discord user info response length: " + std::to_string (answer.size()));

        outcome = auth::answers::readDiscordUser (answer);
        if (outcome.errorMessage == "Invalid user info response")
            log.error ("Discord user info: response is not a JSON object");
        else
            log.info ("Discord user info parsed - id: '" + capForLog (outcome.userId) + "'");
    }
    catch (const std::exception& e)
    {
        outcome = auth::failedResult (std::string ("Failed to get user info: ") + e.what());
    }
    callback (outcome);
}

bool DiscordOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

bool DiscordOAuth::loadClientSecret()
{
    clientSecret = auth::loadDiscordClientSecret (getAppDataDirectory());
    return ! clientSecret.empty();
}

std::string DiscordOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "1000000000000000001";
}
