#pragma once

#include "BackendRecords.h"
#include "SignedInUser.h"

#include <functional>
#include <string>

/*  Backend requests made for a signed-in user. BackendClient speaks the wire
    (a provider name and a token in every body); these put the user around
    it: the token is read when the request is sent, a 401 renews it once
    (shared with every other request refused meanwhile) and sends again, and
    the answer to a user who has ended reaches nobody. */
namespace backend
{
using ErrorHandler = std::function<void (const ErrorResponse&)>;

/** Sends the request with a provider name and a token; its failure must end
    in exactly one call of onError, its success in the request's own callback. */
using UserSend = std::function<void (const std::string& provider, const std::string& token, ErrorHandler onError)>;

/** What a request does once its user has ended. */
enum class OnceEnded
{
    dropped,    ///< not sent any more; a failure that comes later reaches nobody
    answered    ///< sent (with the user's last token) and its failure handed on
                ///  like any other: for work the user already did and that must
                ///  still be settled in their name
};

/** Sends for user with its current token. A 401 asks the user for a renewed
    token (SignedInUser::renewAfterRefusal) and sends once more with it; that
    failure, every other failure, and the first 401 when no token came are
    handed to onError. With OnceEnded::dropped (the rule for everything a
    page asks), nothing is sent for a null or ended user and no failure is
    handed on once the user has ended; success callbacks passed inside send
    are wrapped with whileSignedIn by the caller. Message thread. */
void sendAs (const UserRef& user, UserSend send, ErrorHandler onError, OnceEnded onceEnded = OnceEnded::dropped);

/** fn, run only while user is signed in when it is called; the wrapper takes
    whatever fn takes and returns nothing. */
template <typename Fn>
auto whileSignedIn (UserRef user, Fn&& fn)
{
    return [user = std::move (user), fn = std::forward<Fn> (fn)] (auto&&... args) mutable
    {
        if (isSignedIn (user))
            fn (std::forward<decltype (args)> (args)...);
    };
}
} // namespace backend
