/*
 * GitHub sign-in: the code exchange goes as JSON to the backend's token-exchange endpoint, and the
 * user comes from GitHub's API. The exchange work captures only copies of its body and URLs, so it
 * does not depend on the provider while it runs. The user step asks /user and then /user/emails
 * with the same bearer token, and gitHubUserResult combines the two answers. Refresh never makes a
 * request.
 */
#include "GitHubOAuth.h"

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

// Both user requests go through here, so they share the bearer header, the timeout and the JSON
// headers.
std::string apiGet (const std::string& url, const std::string& accessToken)
{
    return auth::httpGet (url, "Bearer " + accessToken, auth::providerRequestTimeoutMs, auth::jsonApiHeaders());
}
} // namespace

GitHubOAuth::GitHubOAuth()
    : BrowserSignInProvider ("GitHubOAuth", false)
{
    Logger::getInstance().info ("GitHub OAuth: token exchange via backend (secrets server-side)");
}

auth::ProviderRequests::Work GitHubOAuth::exchangeCodeForToken (const std::string& code) const
{
    // The body carries no client secret: the backend adds it. The provider field tells the shared
    // endpoint which site the code came from.
    auto body = auth::jsonRequestBody ({ { "provider", "github" },
                                         { "code", code },
                                         { "code_verifier", getCodeVerifier() },
                                         { "redirect_uri", getRedirectUri() },
                                         { "grant_type", "authorization_code" } });

    // The URLs are computed when the work is built, on the calling thread, and copied in, so the
    // request thread needs nothing from the provider.
    return [body = std::move (body), url = backend::serviceBaseUrl() + "/api/auth/token-exchange",
            apiBase = auth::providerBaseUrl (auth::ProviderSite::githubApi)]
    {
        auto& log = Logger::getInstance();
        log.info ("Exchanging authorization code for access token (via backend proxy)");

        return auth::tokensThenUser (
            [&]
            {
                // Only the answer's length is logged, since the body holds the access token.
                const auto answer = auth::httpPostJson (url, body, auth::providerRequestTimeoutMs, auth::jsonApiHeaders());
                log.info ("GitHub token exchange response length: " + std::to_string (answer.size()));

                const auto parsed = auth::answers::readGitHubTokenAnswer (answer);
                log.info ("GitHub token exchange parsed - success: " + auth::describeParsedTokenForLog (parsed));
                return parsed;
            },
            "Token exchange failed: ",
            [&] (const std::string& accessToken) { return fetchUserInfo (apiBase, accessToken); });
    };
}

OAuthResult GitHubOAuth::fetchUserInfo (const std::string& apiBase, const std::string& accessToken)
{
    auto& log = Logger::getInstance();

    try
    {
        const auto userAnswer = apiGet (apiBase + "/user", accessToken);
        log.info ("GitHub user info response length: " + std::to_string (userAnswer.size()));

        const auto user = auth::answers::readGitHubUser (userAnswer);
        // An unreadable answer is still passed on below, with no address request, so
        // gitHubUserResult can report the failure itself.
        if (! user.readable)
            log.error ("GitHub user info: response is not a JSON object");
        else
            log.info ("GitHub user info parsed - id: '" + capForLog (user.id) + "'");

        // The addresses are asked for any readable user, whatever its id; the
        // login stands in for a missing address.
        return auth::answers::gitHubUserResult (user, user.readable ? apiGet (apiBase + "/user/emails", accessToken) : std::string());
    }
    catch (const std::exception& e)
    {
        // An exception from either request or from parsing becomes a failed result rather than
        // leaving the request thread.
        return auth::failedResult (std::string ("Failed to get user info: ") + e.what());
    }
}

// The work still yields a failed result, so callers treat this like any other refresh failure.
auth::ProviderRequests::Work GitHubOAuth::refreshTokens (const std::string&) const
{
    // GitHub issues no refresh token for this flow: no request.
    return [] { return auth::failedResult ("GitHub OAuth does not support refresh tokens for this flow"); };
}

bool GitHubOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    if (accessToken.empty())
        return false;

    // With an expiresAt of 0 a non-empty token always counts as valid. With a positive expiresAt
    // it must lie strictly ahead: now+1 is valid, now is not.
    return expiresAt <= 0 || expiresAt > auth::currentUnixSeconds();
}

std::string GitHubOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "Iv1qmlocalstandin000";
}
