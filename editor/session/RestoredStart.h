#pragma once

#include "AccountIdentity.h"
#include "CredentialOwner.h"
#include "OAuthResult.h"
#include "SessionRestore.h"
#include "SignedInUser.h"

#include <cstdint>
#include <string>

/** What the restore handed an editor's session, kept until the session
    starts: either a user with a token usable now, or the stored user whose
    expired token is refreshed first. The refresh renews that user's record
    only, and its answer does not name the user again: the user and address
    are the record's (a newer address the answer names wins). Plain data. */
class RestoredStart
{
public:
    RestoredStart() = default;
    explicit RestoredStart (const auth::RestoredSession& restored);

    /** A session was restored: it starts, or its refresh runs, with the
        first message. */
    bool isRestored() const noexcept { return restored.restored; }

    /** The token has expired: a refresh comes first. */
    bool refreshesFirst() const noexcept { return restored.pendingRefresh; }

    /** The restored user, for the process's signed-in users. */
    ProviderUser user() const;

    /** The stored credential the refresh renews. */
    CredentialOwner owner() const;

    /** The user of a token usable now; null when it is refreshed first or
        nothing was restored. */
    backend::UserRef userWithToken() const;

    /** When the restored token runs out (0: never, or not known). */
    std::int64_t tokenExpiresAt() const noexcept { return restored.expiresAt; }

    /** The refresh token of the record restored ("": none, or not read:
        the session was the process's). */
    const std::string& refreshToken() const noexcept { return restored.refreshToken; }

    /** The user the refresh's tokens renewed, carrying them. */
    backend::UserRef userRenewedBy (const OAuthResult& tokens) const;

    /** When the refreshed token runs out, as its stored record says. */
    std::int64_t expiryOf (const OAuthResult& tokens, std::int64_t nowSeconds) const;

private:
    auth::RestoredSession restored;
};
