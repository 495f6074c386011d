/*
 * Wraps a backend call so that a 401 refusal brings one token refresh and one retry.
 */
#include "RefreshOnUnauthorised.h"

namespace backend
{
void runWithOneRefresh (const std::string& token, AuthorisedAttempt attempt, TokenRefresher refresh,
                        std::function<void (const ErrorResponse&)> onError)
{
    auto afterFirstFailure = [attempt, refresh, onError] (const ErrorResponse& error)
    {
        if (error.statusCode != 401 || ! refresh)
        {
            onError (error);
            return;
        }

        // The retry gets onError itself, not afterFirstFailure, so a second 401 ends there instead
        // of refreshing again.
        refresh ([attempt, onError, error] (const std::string& newToken)
        {
            if (newToken.empty())
                onError (error);
            else
                attempt (newToken, onError);
        });
    };

    attempt (token, std::move (afterFirstFailure));
}
} // namespace backend
