#pragma once

#include "BrowserSignInProvider.h"

/** Google sign-in. Google's tokens come through the backend's token proxy,
    which holds the client secret, so the plug-in has none.

    The requests run on request threads (BrowserSignInProvider); each gives
    up after 10 s without progress. */
class GoogleOAuth : public BrowserSignInProvider
{
public:
    GoogleOAuth();

    /** Valid while more than 300 seconds remain; the token itself is not looked at. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::google; }
    std::string getProviderName() const override   { return "Google"; }

    /** Reads the proxy's answer: tokens, or the error description. Never throws
        for malformed input. */
    static OAuthResult parseTokenResponse (const std::string& body);

    /** The user's id and e-mail from Google's user-information endpoint under
        apiBase. Blocks for the request: a request thread only. */
    static OAuthResult fetchUserInfo (const std::string& apiBase, const std::string& accessToken);

    /** The backend's token proxy. */
    static std::string getTokenExchangeUrl();

protected:
    auth::ProviderRequests::Work exchangeCodeForToken (const std::string& code) const override;

    /** Through the token proxy. The result carries only what the answer
        carries: merge it with the stored record (auth::mergeRefreshedTokens)
        before storing it. */
    auth::ProviderRequests::Work refreshTokens (const std::string& refreshToken) const override;

    std::string getClientId() const override { return clientId; }

private:
    std::string clientId;
};
