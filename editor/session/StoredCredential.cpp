#include "StoredCredential.h"

#include "Logger.h"
#include "TokenStorage.h"

#include <juce_core/juce_core.h>

StoredCredential::StoredCredential (std::shared_ptr<auth::TokenStore> s, SharedOAuthManagers p)
    : store (std::move (s)), providers (std::move (p))
{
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

std::optional<StoredToken> StoredCredential::loadOwn (const CredentialOwner& owner)
{
    auto record = load (owner.provider);
    if (record.has_value() && owner.owns (*record))
        return record;
    return std::nullopt;
}

bool StoredCredential::forgetOwn (const CredentialOwner& owner)
{
    if (! loadOwn (owner).has_value())
        return false;

    return store->deleteToken (owner.provider);
}
