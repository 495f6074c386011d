#pragma once

#include "BrowserSignInProvider.h"

/** Microsoft sign-in, as a public client: the identity platform is called
    directly, with PKCE and no client secret. */
class MicrosoftOAuth : public BrowserSignInProvider
{
public:
    MicrosoftOAuth();

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::microsoft; }
    std::string getProviderName() const override   { return "Microsoft"; }

protected:
    std::string getClientId() const override;
};
