#pragma once

#include "BrowserSignInProvider.h"

/** GitHub sign-in. The code exchange goes through the backend's token proxy,
    which holds the client secret; the user comes from GitHub's REST API.
    GitHub's tokens of this flow do not expire and are never refreshed.

    Every request is synchronous on the calling thread (the message thread),
    follows no redirect and gives up after 10 s. */
class GitHubOAuth : public BrowserSignInProvider
{
public:
    GitHubOAuth();

    /** Fails at once, before it returns, without a request. */
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead; an
        expiresAt of 0 or less means the token does not expire. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::github; }
    std::string getProviderName() const override   { return "GitHub"; }

    /** The user's id from "/user" and the primary verified address from
        "/user/emails" (the login without one); callback runs exactly once
        before this returns. */
    void fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback);

protected:
    void exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback) override;
    std::string getClientId() const override;
};
