#pragma once

#include "BrowserSignInProvider.h"

/** Discord sign-in. Discord's token endpoint is called directly, with PKCE and,
    when the user has put one in discord_client_secret.txt, a client secret. */
class DiscordOAuth : public BrowserSignInProvider
{
public:
    DiscordOAuth();

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::discord; }
    std::string getProviderName() const override   { return "Discord"; }

protected:
    std::string getClientId() const override;

private:
    /** Reads discord_client_secret.txt from the application-data folder into
        clientSecret. False when there is no usable secret. */
    bool loadClientSecret();

    std::string clientSecret;   // never logged
};
