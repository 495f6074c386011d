#pragma once

#include "SignedInUser.h"

#include <juce_core/juce_core.h>

#include <string>

namespace filemanager
{
/** Who a Files page works for: the session's signed-in user, or one the page
    made from strings for a caller that holds no user object. The session
    ends its own users; a user made here is ended here, when the page lets it
    go. Message thread. */
class PageUser
{
public:
    const backend::UserRef& get() const noexcept { return user; }

    /** "Not signed in", else "Signed in: " and the address ("Unknown" when empty). */
    juce::String signedInText() const;

    /** Takes user as the page's (null: nobody). True when the page held
        another user before: nothing of that one may show any more. A user
        made here that is let go ends. */
    bool set (backend::UserRef user);

    /** The user a provider name, a token, a user id and an e-mail address
        stand for: the page's own when they name the same person (the token
        is adopted, the work under way goes on), else a new one made here,
        which renews a refused token through renew and counts as made here
        once set() takes it. Null without a provider or a token. */
    backend::UserRef fromStrings (const std::string& provider, const std::string& token, const std::string& userId,
                                  const std::string& email, backend::SignedInUser::Renewer renew);

private:
    backend::UserRef user, lastMade;
    bool userMadeHere = false;
};
} // namespace filemanager
