#pragma once

#include "OAuthProvider.h"
#include "ProcessSession.h"
#include "SignedInUser.h"
#include "TokenStore.h"

#include <string>

/** Whose a stored credential is: one provider's user. The store holds one
    record per provider, shared by every editor and every host process of the
    machine's user, so the record a session finds may since have become
    another user's, or gone. Whatever a session reads, renews, writes or
    deletes there, and in the process session, it does only while the record
    names its own user. Pure. */
struct CredentialOwner
{
    OAuthProvider provider = OAuthProvider::google;
    std::string providerName;   // lower-case, as the process session keeps it
    std::string userId;

    static CredentialOwner of (const backend::SignedInUser& user);
    static CredentialOwner of (OAuthProvider provider, const std::string& userId);

    bool owns (const StoredToken& record) const noexcept { return record.userId == userId; }
    bool owns (const ProcessSession& session) const noexcept { return session.isOf (providerName, userId); }
};
