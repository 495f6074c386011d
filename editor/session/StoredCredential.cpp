#include "StoredCredential.h"

#include "Logger.h"
#include "RefreshedTokens.h"
#include "TokenStorage.h"

#include <juce_core/juce_core.h>

StoredCredential::StoredCredential (std::shared_ptr<auth::TokenStore> s, SharedOAuthManagers p,
                                    std::shared_ptr<SessionClock> c)
    : store (std::move (s)), providers (std::move (p)), clock (std::move (c))
{
}

StoredCredential::~StoredCredential()
{
    aliveFlag->store (false);
}

std::shared_ptr<OAuthManager> StoredCredential::providerFor (OAuthProvider provider) const
{
    switch (provider)
    {
        case OAuthProvider::microsoft: return providers.microsoftOAuth;
        case OAuthProvider::github:    return providers.githubOAuth;
        case OAuthProvider::discord:   return providers.discordOAuth;
        case OAuthProvider::google:
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    return providers.googleOAuth;
}

void StoredCredential::saveTokenToStore (const OAuthResult& result, OAuthProvider provider)
{
    const auto saved = store->saveToken (result, provider);
    Logger::getInstance().info ("Saved token to Keychain for " + TokenStorage::providerToString (provider) + ": "
                                + (saved ? "success" : "failed"));
}

std::optional<StoredToken> StoredCredential::load (OAuthProvider provider)
{
    return store->loadToken (provider);
}

void StoredCredential::forget (OAuthProvider provider)
{
    store->deleteToken (provider);
}

void StoredCredential::refresh (OAuthProvider provider, const std::string& refreshToken,
                                std::function<void (const OAuthResult&)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto manager = providerFor (provider);
    if (manager == nullptr)
        return;

    // The provider answers on a later turn of the loop already; handing the
    // answer on through the session's clock keeps that promise for any
    // provider, and lets the session's own clock order it.
    manager->refreshAccessToken (refreshToken, ifAlive (aliveFlag, [this, onDone = std::move (onDone)] (const OAuthResult& result)
    {
        clock->post (ifAlive (aliveFlag, [onDone, result] { onDone (result); }));
    }));
}

void StoredCredential::refreshStored (OAuthProvider provider, std::function<void (const OAuthResult&)> onDone)
{
    const auto stored = load (provider);
    if (! stored.has_value() || stored->refreshToken.empty() || providerFor (provider) == nullptr)
    {
        OAuthResult none;
        none.errorMessage = "No stored refresh token";
        none.refusedForGood = true;
        onDone (none);
        return;
    }

    refresh (provider, stored->refreshToken, std::move (onDone));
}

OAuthResult StoredCredential::keepRefreshed (const OAuthResult& refreshed, OAuthProvider provider)
{
    const auto stored = load (provider);
    const auto result = stored.has_value() ? auth::mergeRefreshedTokens (*stored, refreshed) : refreshed;
    saveTokenToStore (result, provider);
    return result;
}
