#pragma once

#include "BrowserSignInProvider.h"

/** Google sign-in. Google's tokens come through the backend's token proxy,
    which holds the client secret, so the plug-in has none. */
class GoogleOAuth : public BrowserSignInProvider
{
public:
    GoogleOAuth();

    /** Valid while more than 300 seconds remain; the token itself is not looked at. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::google; }
    std::string getProviderName() const override   { return "Google"; }

private:
    std::string clientId;
};
