#include "DropGate.h"

namespace dragdrop
{
DropGate::DropGate (Users page, Users session)
    : pageUser (std::move (page)), sessionUser (std::move (session))
{
}

backend::UserRef DropGate::userTakingDrops() const
{
    auto user = pageUser ? pageUser() : nullptr;
    if (! backend::isSignedIn (user))
        return nullptr;

    if (sessionUser && sessionUser() != user)
        return nullptr;   // the session is not signed in, or the page still holds the user before

    return user;
}
} // namespace dragdrop
