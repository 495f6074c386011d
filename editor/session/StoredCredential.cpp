#include "StoredCredential.h"

#include "Logger.h"
#include "TokenStorage.h"

#include <juce_core/juce_core.h>

StoredCredential::StoredCredential (std::shared_ptr<auth::TokenStore> s, SharedOAuthManagers p,
                                    std::shared_ptr<CredentialLocking> l)
    : store (std::move (s)), providers (std::move (p)), locking (std::move (l))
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

void StoredCredential::saveTokenToStore (const OAuthResult& result, OAuthProvider provider, std::shared_ptr<SessionClock> clock)
{
    locking->run (provider, nullptr,
                  [store = store, result, provider] (const CredentialLocking::Held&)
                  {
                      // Saved even when the lock could not be had: the user
                      // signed in just now, and the record is theirs.
                      const auto saved = store->saveToken (result, provider);
                      Logger::getInstance().info ("Saved token to Keychain for " + TokenStorage::providerToString (provider) + ": "
                                                  + (saved ? "success" : "failed"));
                  },
                  std::move (clock), [] {});
}

void StoredCredential::forgetOwnLocked (const CredentialOwner& owner, std::shared_ptr<SessionClock> clock,
                                        std::function<void (Forgetting)> done)
{
    locking->runFor (owner.provider, nullptr,
                     [store = store, owner] (const CredentialLocking::Held& held)
                     {
                         if (held == nullptr)
                             return Forgetting::failed;
                         return forgetOwn (*store, owner);
                     },
                     Forgetting::failed, std::move (clock), std::move (done));
}

StoredCredential::Forgetting StoredCredential::forgetOwn (auth::TokenStore& store, const CredentialOwner& owner)
{
    const auto attempt = [&store, &owner]
    {
        switch (owner.ownership (store.readToken (owner.provider)))
        {
            case CredentialOwner::Ownership::own:          break;
            case CredentialOwner::Ownership::none:         return Forgetting::nothingStored;
            case CredentialOwner::Ownership::anotherUsers: return Forgetting::anotherUsers;
            case CredentialOwner::Ownership::unknown:      return Forgetting::failed;
        }
        return store.deleteToken (owner.provider) ? Forgetting::deleted : Forgetting::failed;
    };

    const auto first = attempt();
    if (first != Forgetting::failed)
        return first;

    Logger::getInstance().warn ("Could not remove the Keychain token for provider: " + owner.providerName + ", trying again");
    return attempt();
}
