#include "GitHubOAuth.h"

#include "Logger.h"
#include "UnixClock.h"

GitHubOAuth::GitHubOAuth()
    : BrowserSignInProvider ("GitHubOAuth", false)
{
    Logger::getInstance().info ("GitHub OAuth: token exchange via backend (secrets server-side)");
}

void GitHubOAuth::refreshAccessToken (const std::string&, std::function<void (const OAuthResult&)> callback)
{
    // GitHub issues no refresh token for this flow: answer at once, no request.
    OAuthResult failure;
    failure.errorMessage = "GitHub OAuth does not support refresh tokens for this flow";
    if (callback)
        callback (failure);
}

bool GitHubOAuth::isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const
{
    if (accessToken.empty())
        return false;

    return expiresAt <= 0 || expiresAt > auth::currentUnixSeconds();
}

std::string GitHubOAuth::getClientId() const
{
    // The application registration that accepts the loopback redirect.
    return "Iv1qmlocalstandin000";
}
