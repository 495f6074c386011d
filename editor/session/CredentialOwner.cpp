#include "CredentialOwner.h"

#include "TokenStorage.h"

CredentialOwner CredentialOwner::of (const backend::SignedInUser& user)
{
    return of (providerIndexFromName (user.getProvider()), user.getUserId());
}

CredentialOwner CredentialOwner::of (OAuthProvider provider, const std::string& userId)
{
    return { provider, TokenStorage::providerToString (provider), userId };
}
