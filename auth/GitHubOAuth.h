#pragma once

#include "BrowserSignInProvider.h"

/** GitHub sign-in. The code exchange goes through the backend's token proxy,
    which holds the client secret; the user comes from GitHub's REST API.
    GitHub's tokens of this flow do not expire and are never refreshed.

    The requests run on request threads (BrowserSignInProvider); each
    follows no redirect and gives up after 10 s. */
class GitHubOAuth : public BrowserSignInProvider
{
public:
    GitHubOAuth();

    /** Valid while the token is not empty and expiresAt is still ahead; an
        expiresAt of 0 or less means the token does not expire. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::github; }
    std::string getProviderName() const override   { return "GitHub"; }

    /** The user's id from "/user" and the primary verified address from
        "/user/emails" (the login without one), under apiBase. Blocks for the
        requests: a request thread only. */
    static OAuthResult fetchUserInfo (const std::string& apiBase, const std::string& accessToken);

protected:
    auth::ProviderRequests::Work exchangeCodeForToken (const std::string& code) const override;

    /** Fails without a request. */
    auth::ProviderRequests::Work refreshTokens (const std::string& refreshToken) const override;

    std::string getClientId() const override;
};
