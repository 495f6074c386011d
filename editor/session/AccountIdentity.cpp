/*
 * Decides which users, stored records and process sessions belong to one account: the same
 * provider and a non-empty id, or the same real address, ignoring case.
 */
#include "AccountIdentity.h"

#include "TokenStorage.h"

#include <algorithm>
#include <cctype>

namespace
{
bool equalIgnoringCase (const std::string& a, const std::string& b)
{
    // Sizes are compared first, so std::equal never reads past b. Each char goes through unsigned
    // char so that std::tolower stays defined for negative chars.
    return a.size() == b.size()
        && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y)
           {
               return std::tolower (static_cast<unsigned char> (x)) == std::tolower (static_cast<unsigned char> (y));
           });
}
} // namespace

ProviderUser ProviderUser::of (const backend::SignedInUser& user)
{
    return { user.getProvider(), user.getUserId(), user.getEmail() };
}

AccountIdentity::AccountIdentity (ProviderUser user) : of (std::move (user)) {}

bool AccountIdentity::isRealAddress (const std::string& email) noexcept
{
    return email.find ('@') != std::string::npos;
}

bool AccountIdentity::includes (const ProviderUser& other) const
{
    // An empty id matches nobody, so two users who both lack an id are not taken for one user.
    if (! of.userId.empty() && other.provider == of.provider && other.userId == of.userId)
        return true;

    // Checking only our address is enough: any case-blind match must contain '@' as well, so a
    // login such as 'sam' joins nobody.
    return isRealAddress (of.email) && equalIgnoringCase (other.email, of.email);
}

bool AccountIdentity::includes (const ProcessSession& session) const
{
    return session.valid && includes (ProviderUser { session.provider, session.userId, session.email });
}

bool AccountIdentity::includes (OAuthProvider provider, const StoredToken& record) const
{
    return includes (ProviderUser { TokenStorage::providerToString (provider), record.userId, record.email });
}
