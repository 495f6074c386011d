#pragma once

#include "OAuthProvider.h"
#include "ProcessSession.h"
#include "SignedInUser.h"
#include "TokenStore.h"

#include <string>

/** One provider's user as this machine knows them. */
struct ProviderUser
{
    std::string provider;   // lower-case provider name
    std::string userId;     // the provider's id of the user
    std::string email;      // the address, or the sign-in name, the provider gave

    static ProviderUser of (const backend::SignedInUser& user);
};

/** Which users, stored records and process sessions belong to one backend
    account. The backend keeps one account per e-mail address, whichever
    provider signs it in, so the account of a provider's user is that user
    (the same provider, the same non-empty id) and every provider's user with
    the same address, where the address is a real one (it contains '@'),
    compared without regard to case. Discord and GitHub may give a user name or
    login where the address goes: such a name is nobody's address, so it never
    joins another provider's user, however alike the names are.

    Pure. */
class AccountIdentity
{
public:
    explicit AccountIdentity (ProviderUser user);

    /** The user the account was taken from. */
    const ProviderUser& user() const noexcept { return of; }

    bool includes (const ProviderUser& other) const;

    /** A valid process session of one of the account's users. */
    bool includes (const ProcessSession& session) const;

    /** The provider's stored record names one of the account's users. */
    bool includes (OAuthProvider provider, const StoredToken& record) const;

    /** Contains '@': an address, not a user name or login. */
    static bool isRealAddress (const std::string& email) noexcept;

private:
    ProviderUser of;
};
