#pragma once

#include <cstdint>
#include <string>

/** The outcome of a sign-in, code exchange, refresh or user-information
    request. A failure is a default result with errorMessage set. */
struct OAuthResult
{
    bool success = false;
    std::string userId;
    std::string email;
    std::string accessToken;
    std::string refreshToken;
    std::string idToken;
    std::int64_t expiresIn = 0;     // seconds, as the token response gave it
    std::string errorMessage;
};
