#pragma once

#include "BrowserSignInProvider.h"

#include <optional>

/** Discord sign-in. Discord's token endpoint is called directly, with PKCE
    and, when the user supplied one, a client secret (DiscordClientSecret.h:
    it lives in the credential store, never in a plain file).

    Every request is synchronous on the calling thread (the message thread),
    follows no redirect and gives up after 10 s. */
class DiscordOAuth : public BrowserSignInProvider
{
public:
    DiscordOAuth();

    void authenticate (std::function<void (const OAuthResult&)> callback) override;

    /** At the token endpoint, then the user again; callback runs exactly once
        before this returns. The result carries the answer's refresh token
        only: merge it with the stored record (auth::mergeRefreshedTokens). */
    void refreshAccessToken (const std::string& refreshToken,
                             std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::discord; }
    std::string getProviderName() const override   { return "Discord"; }

    /** The user's id and e-mail (else user name); callback runs exactly once
        before this returns. */
    void fetchUserInfo (const std::string& accessToken, std::function<void (const OAuthResult&)> callback);

protected:
    void exchangeCodeForToken (const std::string& code, std::function<void (const OAuthResult&)> callback) override;
    std::string getClientId() const override;

private:
    /** Reads the client secret into clientSecret. False when there is none. */
    bool loadClientSecret();

    /** Posts the form, with the client secret when there is one, and reads
        the answer; logs the answer's length under stepName. Throws when no
        answer came. */
    OAuthResult postForTokens (std::string body, const char* stepName) const;

    /** The tokens completed with the user, or the failure as it is. */
    void completeWithUser (const std::optional<OAuthResult>& parsed, const OAuthResult& failure,
                           const std::function<void (const OAuthResult&)>& callback);

    std::string clientSecret;   // never logged
};
