#pragma once

#include "BrowserSignInProvider.h"

/** Google sign-in. Google's tokens come through the backend's token proxy,
    which holds the client secret, so the plug-in has none.

    Every request is synchronous on the calling thread (the message thread)
    and gives up after 10 s without progress. */
class GoogleOAuth : public BrowserSignInProvider
{
public:
    GoogleOAuth();

    /** Through the token proxy; callback runs exactly once before this
        returns. The result carries only what the answer carries: merge it
        with the stored record (auth::mergeRefreshedTokens) before storing it. */
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while more than 300 seconds remain; the token itself is not looked at. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::google; }
    std::string getProviderName() const override   { return "Google"; }

    /** Reads the proxy's answer: tokens, or the error description. Never throws
        for malformed input. */
    static OAuthResult parseTokenResponse (const std::string& body);

    /** The user's id and e-mail from Google; callback runs exactly once before
        this returns. */
    void fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback);

    /** The backend's token proxy. */
    static std::string getTokenExchangeUrl();

protected:
    void exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback) override;
    std::string getClientId() const override { return clientId; }

private:
    std::string clientId;
};
