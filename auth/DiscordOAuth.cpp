/*
 * Discord sign-in builds token requests as work that runs on request threads. The constructor
 * starts the client secret's load on a module thread. Each token request is posted straight to
 * Discord's token endpoint, PKCE always and the client secret only when the load yields one, and
 * then completed with the user from /api/users/@me. The provider and each request's work share the
 * load through a shared_ptr, so a request still under way keeps the load's state alive. The
 * destructor ends the load before the provider goes.
 */
#include "DiscordOAuth.h"

#include "AppDataDirectory.h"
#include "DiscordSecretLoad.h"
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
constexpr auth::answers::FormTokenRules discordTokenRules { false, true };
} // namespace

// The load is started in the member initialiser, so clientSecret is never null for any later
// method; the call returns at once and the secret arrives later.
DiscordOAuth::DiscordOAuth()
    : BrowserSignInProvider ("DiscordOAuth", false),
      clientSecret (loadClientSecret())
{
}

DiscordOAuth::~DiscordOAuth()
{
    using auth::DiscordSecretLoad;
    // The warning is written while the provider still exists, so the log says what became of the
    // load before the provider is gone.
    if (! clientSecret->end (DiscordSecretLoad::endBound))
        Logger::getInstance().warn ("Discord client secret: its load did not end within "
                                    + std::to_string (DiscordSecretLoad::endBound.count()) + " ms of its provider's end; it is let go");
}

std::shared_ptr<auth::DiscordSecretLoad> DiscordOAuth::loadClientSecret()
{
    return auth::DiscordSecretLoad::start (getAppDataDirectory());
}

bool DiscordOAuth::waitForClientSecret (int timeoutMs) const
{
    return clientSecret->waitFor (std::chrono::milliseconds (timeoutMs)).has_value();
}

void DiscordOAuth::authenticate (std::function<void (const OAuthResult&)> callback)
{
    // Said only once the load has told: until then the secret may yet come.
    if (const auto secret = clientSecret->waitFor (std::chrono::milliseconds (0)); secret.has_value() && secret->empty())
        Logger::getInstance().info ("Discord client secret not found; using PKCE-only flow");
    BrowserSignInProvider::authenticate (std::move (callback));
}

auth::ProviderRequests::Work DiscordOAuth::tokensThenUser (std::string form, TokenRequest request) const
{
    // The two request kinds share one body of work. Only the step name, the log prefix and whether
    // the user step is required tell them apart.
    const bool exchange = request == TokenRequest::codeExchange;
    const auto* stepName = exchange ? "token exchange" : "token refresh";
    const auto* failurePrefix = exchange ? "Token exchange failed: " : "Token refresh failed: ";
    const auto siteBase = auth::providerBaseUrl (auth::ProviderSite::discordWeb);

    // clientSecret is copied by value into the work, so the load outlives the provider while a
    // request runs. `this` is not captured: fetchUserInfo is static and everything else is copied.
    return [form = std::move (form), clientSecret = clientSecret, siteBase, exchange, stepName, failurePrefix]
    {
        const auto postForTokens = [&]
        {
            auto& log = Logger::getInstance();
            // The captured form is const in this non-mutable lambda, so the secret is appended to
            // a copy and the captured form stays as it was.
            auto body = form;
            // This waits at most waitBound, the lock's 2 s plus 2 s: 4000 ms. A load that finished
            // earlier returns at once.
            const auto secret = clientSecret->waitFor (auth::DiscordSecretLoad::waitBound);
            // An unfinished load leaves the request with PKCE alone rather than failing it. An
            // empty finished secret also adds nothing.
            if (! secret.has_value())
                log.warn ("Discord client secret still loading; the " + std::string (stepName) + " goes without it");
            else if (! secret->empty())
                body += "&" + auth::formRequestBody ({ { "client_secret", *secret } });

            const auto answer = auth::httpPostFormAnswer (siteBase + "/api/oauth2/token", body,
                                                          auth::providerRequestTimeoutMs, auth::jsonApiHeaders());
            log.info (std::string ("Discord ") + stepName + " response length: " + std::to_string (answer.body.size()));

            // Only the length of the answer is logged above, never its body, because the body may
            // hold tokens.
            auto result = auth::answers::readFormTokenAnswer (answer.body, discordTokenRules);
            // Whether the grant is refused for good is judged only when parsing failed, from both
            // the HTTP status and the body. A successful answer always leaves it false.
            result.refusedForGood = ! result.success && auth::answers::refusesGrant (answer.status, answer.body);
            if (exchange)
                log.info ("Discord token exchange parsed - success: " + auth::describeParsedTokenForLog (result));
            return result;
        };

        const auto fetchUser = [&] (const std::string& accessToken)
        {
            auto user = fetchUserInfo (siteBase, accessToken);
            // The warning is limited to refreshes because an exchange treats a user failure as a
            // failed sign-in (UserStep::required), which reports it itself.
            if (! user.success && ! exchange)
                Logger::getInstance().warn ("Discord user info failed after a token refresh (" + redactForLog (capForLog (user.errorMessage))
                                            + "); the refreshed tokens are kept for the stored user");
            return user;
        };

        return auth::tokensThenUser (postForTokens, failurePrefix, fetchUser,
                                     exchange ? auth::UserStep::required : auth::UserStep::optional);
    };
}

auth::ProviderRequests::Work DiscordOAuth::exchangeCodeForToken (const std::string& code) const
{
    // The code_verifier proves the PKCE challenge sent with the browser request. Without it
    // Discord would refuse the code when no client secret is sent.
    return tokensThenUser (auth::formRequestBody ({ { "client_id", getClientId() },
                                                    { "grant_type", "authorization_code" },
                                                    { "code", code },
                                                    { "redirect_uri", getRedirectUri() },
                                                    { "code_verifier", getCodeVerifier() } }),
                           TokenRequest::codeExchange);
}

auth::ProviderRequests::Work DiscordOAuth::refreshTokens (const std::string& refreshToken) const
{
    Logger::getInstance().info ("DiscordOAuth::refreshAccessToken called");
    // An empty refresh token yields work that fails without any request being made.
    if (refreshToken.empty())
        return [] { return auth::failedResult ("Missing refresh token"); };

    return tokensThenUser (auth::formRequestBody ({ { "client_id", getClientId() },
                                                    { "grant_type", "refresh_token" },
                                                    { "refresh_token", refreshToken } }),
                           TokenRequest::refresh);
}

OAuthResult DiscordOAuth::fetchUserInfo (const std::string& siteBase, const std::string& accessToken)
{
    auto& log = Logger::getInstance();

    try
    {
        const auto answer = auth::httpGet (siteBase + "/api/users/@me", "Bearer " + accessToken,
                                           auth::providerRequestTimeoutMs, auth::jsonApiHeaders());
        log.info ("Discord user info response length: " + std::to_string (answer.size()));

        auto outcome = auth::answers::readDiscordUser (answer);
        // Unreadable JSON is recognised by readDiscordUser's exact error text, so changing that
        // message there would silence this log line.
        if (outcome.errorMessage == "Invalid user info response")
            log.error ("Discord user info: response is not a JSON object");
        else
            log.info ("Discord user info parsed - id: '" + capForLog (outcome.userId) + "'");
        return outcome;
    }
    catch (const std::exception& e)
    {
        // An exception from the GET or from parsing becomes a failed result, so a request thread
        // never sees it thrown.
        return auth::failedResult (std::string ("Failed to get user info: ") + e.what());
    }
}

bool DiscordOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    // A strict comparison: an expiresAt of 0, or one equal to the current second, counts as
    // expired.
    return ! accessToken.empty() && expiresAt > auth::currentUnixSeconds();
}

std::string DiscordOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "1000000000000000001";
}
