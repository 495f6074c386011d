/*
 * Tracks the page's current user and whether this class made it. fromStrings() either reuses the
 * held user or makes a pending one in lastMade, and set() marks the new user as made here only
 * when it is that pending one. So ending on release applies only to users made here.
 */
#include "PageUser.h"

namespace filemanager
{
juce::String PageUser::signedInText() const
{
    if (! backend::isSignedIn (user))
        return "Not signed in";

    const auto& email = user->getEmail();
    return "Signed in: " + (email.empty() ? juce::String ("Unknown") : juce::String::fromUTF8 (email.c_str()));
}

bool PageUser::set (backend::UserRef newUser)
{
    if (newUser == user)
        return false;

    // A user made here and let go is over: the work it still has queued
    // stops, and nobody renews its token any more.
    const bool another = user != nullptr;
    if (another && userMadeHere)
        user->end();

    // lastMade is cleared on every set(), so a user made by fromStrings() but not taken by the
    // next set() never counts as made here.
    userMadeHere = newUser != nullptr && newUser == lastMade;
    lastMade = nullptr;
    user = std::move (newUser);
    return another;
}

backend::UserRef PageUser::fromStrings (const std::string& provider, const std::string& token, const std::string& userId,
                                        const std::string& email, backend::SignedInUser::Renewer renew)
{
    if (provider.empty() || token.empty())
        return nullptr;

    if (backend::isSignedIn (user) && user->getProvider() == provider && user->getUserId() == userId
        && user->getEmail() == email)
    {
        user->adoptToken (token);
        return user;
    }

    lastMade = std::make_shared<backend::SignedInUser> (provider, userId, email, token);
    lastMade->setRenewer (std::move (renew));
    return lastMade;
}
} // namespace filemanager
