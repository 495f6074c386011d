#pragma once

#include "AliveFlag.h"
#include "SessionClock.h"
#include "SharedOAuthManagers.h"
#include "TokenStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

/** A session's stored credentials and the providers that renew them: the
    tokens of a sign-in or a refresh saved, a refresh asked of the provider,
    its answer completed from the stored record and saved, a credential
    deleted.

    Message thread only. Answers come on a later turn of the message loop,
    never inside the provider's call, and never once this is gone. */
class StoredCredential
{
public:
    StoredCredential (std::shared_ptr<auth::TokenStore> store, SharedOAuthManagers providers,
                      std::shared_ptr<SessionClock> clock);
    ~StoredCredential();

    /** Microsoft, GitHub, Discord, else Google. */
    std::shared_ptr<OAuthManager> providerFor (OAuthProvider provider) const;

    /** Saves a successful result's tokens, with its log line. */
    void saveTokenToStore (const OAuthResult& result, OAuthProvider provider);

    std::optional<StoredToken> load (OAuthProvider provider);
    void forget (OAuthProvider provider);

    /** The provider's refresh of refreshToken; onDone gets its answer as it is. */
    void refresh (OAuthProvider provider, const std::string& refreshToken, std::function<void (const OAuthResult&)> onDone);

    /** The refresh of the stored record's own refresh token. Without a record
        or a refresh token nothing can renew it: onDone gets, at once, a
        failure refused for good. */
    void refreshStored (OAuthProvider provider, std::function<void (const OAuthResult&)> onDone);

    /** A successful refresh completed with what the stored record keeps and
        the provider does not send again (the refresh token, the user), and
        saved. Returns what was saved. */
    OAuthResult keepRefreshed (const OAuthResult& refreshed, OAuthProvider provider);

private:
    const std::shared_ptr<auth::TokenStore> store;
    const SharedOAuthManagers providers;
    const std::shared_ptr<SessionClock> clock;
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (StoredCredential)
};
