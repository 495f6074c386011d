/*
 * Sends for a user with the token read at send time, retries a 401 once with a renewed token, and
 * hands failures on only while the user may still hear them.
 */
#include "UserRequests.h"

namespace backend
{
void sendAs (const UserRef& user, UserSend send, ErrorHandler onError, OnceEnded onceEnded)
{
    if (user == nullptr)
        return;

    const bool answeredOnceEnded = onceEnded == OnceEnded::answered;
    if (! user->isSignedIn() && ! answeredOnceEnded)
        return;

    auto handOn = [user, onError, answeredOnceEnded] (const ErrorResponse& error)
    {
        if (answeredOnceEnded || user->isSignedIn())
            onError (error);
    };

    const auto token = user->getAccessToken();
    // The token sent is kept so that the renewal can tell whether the user's token has moved on
    // since this request went out.
    auto afterFirstFailure = [user, send, handOn, token] (const ErrorResponse& error)
    {
        if (error.statusCode != 401 || ! user->isSignedIn())
        {
            handOn (error);
            return;
        }

        // The retry gets handOn itself, so a second 401 is handed on and never renewed again.
        user->renewAfterRefusal (token, [user, send, handOn, error] (const std::string& renewed)
        {
            if (renewed.empty())
                handOn (error);
            else
                send (user->getProvider(), renewed, handOn);
        });
    };

    send (user->getProvider(), token, std::move (afterFirstFailure));
}
} // namespace backend
