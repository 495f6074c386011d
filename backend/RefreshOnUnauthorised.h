#pragma once

#include "BackendRecords.h"

#include <functional>
#include <string>

/** One refresh and one retry for a backend call that was refused with 401: the
    access token has expired (or been revoked) since it was handed out. */
namespace backend
{
/** Asks for a new access token; the completion receives it, or "" when there
    is none. */
using TokenRefresher = std::function<void (std::function<void (const std::string& newToken)>)>;

/** Starts the call with token. It must end in its own success handling or
    in exactly one call of onError. */
using AuthorisedAttempt = std::function<void (const std::string& token, std::function<void (const ErrorResponse&)> onError)>;

/** Runs attempt with token. When it fails with status 401 and refresh is set,
    asks refresh once; with a new token the attempt runs once more, and its
    failure, like any other failure and like an empty new token (the first
    error is passed on then), goes to onError. */
void runWithOneRefresh (const std::string& token, AuthorisedAttempt attempt, TokenRefresher refresh,
                        std::function<void (const ErrorResponse&)> onError);
} // namespace backend
