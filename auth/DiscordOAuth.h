#pragma once

#include "BrowserSignInProvider.h"

#include <memory>

namespace auth
{
class DiscordSecretLoad;
}

/** Discord sign-in. Discord's token endpoint is called directly, with PKCE
    and, when the user supplied one, a client secret (DiscordClientSecret.h:
    it lives in the credential store, never in a plain file). The secret is
    loaded on a thread of the module, started by the constructor; the token
    requests wait for it on their own threads. The load ends with the
    provider (DiscordSecretLoad::end), before the destructor's lines: the log
    says what the provider did while it lived.

    The requests run on request threads (BrowserSignInProvider); each
    follows no redirect and gives up after 10 s. */
class DiscordOAuth : public BrowserSignInProvider
{
public:
    /** Starts the client secret's load (loadClientSecret) and returns at once. */
    DiscordOAuth();

    /** Ends the client secret's load, waiting up to DiscordSecretLoad::endBound
        for it; a load that does not end by then is let go, with a log line. */
    ~DiscordOAuth() override;

    /** Waits up to timeoutMs for the client secret's load to finish; true
        once it has. Blocks: not on the message thread. */
    bool waitForClientSecret (int timeoutMs) const;

    void authenticate (std::function<void (const OAuthResult&)> callback) override;

    /** Valid while the token is not empty and expiresAt is still ahead. */
    bool isTokenValid (const std::string& accessToken, std::int64_t expiresAt) const override;

    OAuthProvider getProviderType() const override { return OAuthProvider::discord; }
    std::string getProviderName() const override   { return "Discord"; }

    /** The user's id and e-mail (else user name) from the API under
        siteBase. Blocks for the request: a request thread only. */
    static OAuthResult fetchUserInfo (const std::string& siteBase, const std::string& accessToken);

protected:
    auth::ProviderRequests::Work exchangeCodeForToken (const std::string& code) const override;

    /** At the token endpoint, then the user again. The result carries the
        answer's refresh token only: merge it with the stored record
        (auth::mergeRefreshedTokens). A user step that fails leaves the
        refreshed tokens without a user (auth::UserStep::optional): the refresh
        token has been spent, and the user is the record's. */
    auth::ProviderRequests::Work refreshTokens (const std::string& refreshToken) const override;

    std::string getClientId() const override;

private:
    /** Starts the load of the client secret from the application-data folder
        on a thread of the module; the constructor's one call. The secret
        store and the file's lock are never waited for on the message thread. */
    static std::shared_ptr<auth::DiscordSecretLoad> loadClientSecret();

    enum class TokenRequest { codeExchange, refresh };

    /** The work of a token request with form: the secret's load waited for
        (DiscordSecretLoad::waitBound at most), posted with the client secret
        when there is one, its answer read, and completed with the user. */
    auth::ProviderRequests::Work tokensThenUser (std::string form, TokenRequest request) const;

    /** The client secret: set once, by loadClientSecret, and only read
        afterwards. It is known once its load has finished (empty: there is
        none); never logged. */
    const std::shared_ptr<auth::DiscordSecretLoad> clientSecret;
};
