/*
 * Builds owners from a signed-in user, or from a provider and an id, and sorts what a store read
 * returned into one of the four ownerships.
 */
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

CredentialOwner::Ownership CredentialOwner::ownership (const auth::TokenRead& read) const noexcept
{
    switch (read.answer)
    {
        case auth::TokenRead::Answer::failed: return Ownership::unknown;
        case auth::TokenRead::Answer::none:   return Ownership::none;
        case auth::TokenRead::Answer::found:  break;
    }
    // Only a found record is compared by id. A record without an id, or any record when this
    // owner's id is empty, counts as another user's.
    return owns (read.record) ? Ownership::own : Ownership::anotherUsers;
}
