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

StoredCredential::Forgetting StoredCredential::forgetOwn (const CredentialOwner& owner)
{
    const auto attempt = [this, &owner]
    {
        switch (owner.ownership (store->readToken (owner.provider)))
        {
            case CredentialOwner::Ownership::own:          break;
            case CredentialOwner::Ownership::none:         return Forgetting::nothingStored;
            case CredentialOwner::Ownership::anotherUsers: return Forgetting::anotherUsers;
            case CredentialOwner::Ownership::unknown:      return Forgetting::failed;
        }
        return store->deleteToken (owner.provider) ? Forgetting::deleted : Forgetting::failed;
    };

    const auto first = attempt();
    if (first != Forgetting::failed)
        return first;

    Logger::getInstance().warn ("Could not remove the Keychain token for provider: " + owner.providerName + ", trying again");
    return attempt();
}
