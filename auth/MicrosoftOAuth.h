#pragma once

#include "BrowserSignInProvider.h"

/** Microsoft sign-in, as a public client: the identity platform is called
    directly, with PKCE and no client secret, and the user is read from
    Microsoft Graph.

    Every request is synchronous on the calling thread (the message thread),
    follows no redirect and gives up after 10 s. */
class MicrosoftOAuth : public BrowserSignInProvider
{
public:
    MicrosoftOAuth();

    /** At the token endpoint; callback runs exactly once before this returns.
        The result names no user and carries the answer's refresh token only:
        merge it with the stored record (auth::mergeRefreshedTokens). */
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::microsoft; }
    std::string getProviderName() const override   { return "Microsoft"; }

    /** The user's id and sign-in name from Graph; callback runs exactly once
        before this returns. */
    void fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback);

protected:
    void exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback) override;
    std::string getClientId() const override;
};
