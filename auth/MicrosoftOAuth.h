#pragma once

#include "BrowserSignInProvider.h"

/** Microsoft sign-in, as a public client: the identity platform is called
    directly, with PKCE and no client secret, and the user is read from
    Microsoft Graph.

    The requests run on request threads (BrowserSignInProvider); each
    follows no redirect and gives up after 10 s. */
class MicrosoftOAuth : public BrowserSignInProvider
{
public:
    MicrosoftOAuth();

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::microsoft; }
    std::string getProviderName() const override   { return "Microsoft"; }

    /** The user's id and sign-in name from Graph under graphBase. Blocks for
        the request: a request thread only. */
    static OAuthResult fetchUserInfo (const std::string& graphBase, const std::string& accessToken);

protected:
    auth::ProviderRequests::Work exchangeCodeForToken (const std::string& code) const override;

    /** At the token endpoint. The result names no user and carries the
        answer's refresh token only: merge it with the stored record
        (auth::mergeRefreshedTokens). */
    auth::ProviderRequests::Work refreshTokens (const std::string& refreshToken) const override;

    std::string getClientId() const override;
};
