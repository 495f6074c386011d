/*
 * Answers, from a restored session's record, which user and credential an editor's session starts
 * with, and after a refresh, the user and expiry the new tokens give.
 */
#include "RestoredStart.h"

#include "TokenStorage.h"

RestoredStart::RestoredStart (const auth::RestoredSession& r) : restored (r) {}

ProviderUser RestoredStart::user() const
{
    return { restored.provider, restored.userId, restored.email };
}

CredentialOwner RestoredStart::owner() const
{
    // Keyed by pendingRefreshProvider, the provider whose record the refresh renews, together with
    // the stored user id.
    return CredentialOwner::of (restored.pendingRefreshProvider, restored.userId);
}

backend::UserRef RestoredStart::userWithToken() const
{
    // Null while a refresh is pending, so the session waits for new tokens instead of starting on
    // the expired one.
    if (! restored.restored || restored.pendingRefresh)
        return nullptr;
    return std::make_shared<backend::SignedInUser> (restored.provider, restored.userId, restored.email, restored.accessToken);
}

backend::UserRef RestoredStart::userRenewedBy (const OAuthResult& tokens) const
{
    return std::make_shared<backend::SignedInUser> (TokenStorage::providerToString (restored.pendingRefreshProvider),
                                                    restored.userId,
                                                    tokens.email.empty() ? restored.email : tokens.email,
                                                    tokens.accessToken);
}

std::int64_t RestoredStart::expiryOf (const OAuthResult& tokens, std::int64_t nowSeconds) const
{
    // Derived as the store records it, so the session and the stored record agree on the expiry.
    return auth::storedTokenOf (tokens, restored.pendingRefreshProvider, nowSeconds).expiresAt;
}
