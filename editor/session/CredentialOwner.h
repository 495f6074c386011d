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
    names its own user.

    A user is known by their id alone, so an owner without one owns nothing:
    not a record without an id, not a process session without one. Pure. */
struct CredentialOwner
{
    /** What the store answered about a record, as this owner sees it. */
    enum class Ownership
    {
        own,            ///< the record names this owner
        none,           ///< nothing, or nothing readable, is stored
        anotherUsers,   ///< the record names another user, or nobody
        unknown         ///< the store did not answer
    };

    OAuthProvider provider = OAuthProvider::google;
    std::string providerName;   // lower-case, as the process session keeps it
    std::string userId;

    static CredentialOwner of (const backend::SignedInUser& user);
    static CredentialOwner of (OAuthProvider provider, const std::string& userId);

    bool owns (const StoredToken& record) const noexcept { return ! userId.empty() && record.userId == userId; }
    bool owns (const ProcessSession& session) const noexcept { return session.isOf (providerName, userId); }

    Ownership ownership (const auth::TokenRead& read) const noexcept;
};
