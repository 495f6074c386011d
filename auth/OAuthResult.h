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

    /** A failed code exchange or refresh whose token endpoint said the grant
        itself is refused ("invalid_grant", auth::answers::refusesGrant): no
        later attempt with it can succeed, so a stored credential may go. This
        flag alone decides that, never the message's text. False for every
        failure that may pass: no answer, a time-out, a 429 or 5xx answer, an
        unreadable one, one without an access token. */
    bool refusedForGood = false;

    /** A failed request to which no answer came (no network, a time-out,
        auth::NoAnswer): the provider could not be reached. */
    bool unanswered = false;
};
