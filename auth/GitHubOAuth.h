#pragma once

#include "BrowserSignInProvider.h"

/** GitHub sign-in. The code exchange goes through the backend's token proxy,
    which holds the client secret; GitHub sessions are never refreshed. */
class GitHubOAuth : public BrowserSignInProvider
{
public:
    GitHubOAuth();

    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead; an
        expiresAt of 0 or less means the token does not expire. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::github; }
    std::string getProviderName() const override   { return "GitHub"; }

protected:
    std::string getClientId() const override;
};
