#pragma once

#include "OAuthResult.h"

#include <functional>
#include <string>

namespace auth
{
/** The failure result of a sign-in step: a default result with only
    the message set. */
inline OAuthResult failedResult (std::string message)
{
    OAuthResult result;
    result.errorMessage = std::move (message);
    return result;
}

/** Completes a code exchange (or a refresh that reads the user again) with the
    user's id and e-mail. A failed user-information request fails the whole
    step with its own result, and the tokens just obtained are dropped. */
struct AttachUserInfo
{
    OAuthResult tokens;
    std::function<void (const OAuthResult&)> callback;

    void operator() (const OAuthResult& userInfo) const
    {
        if (! userInfo.success)
        {
            callback (userInfo);
            return;
        }

        auto result = tokens;
        result.userId = userInfo.userId;
        result.email = userInfo.email;
        callback (result);
    }
};

/** "yes"/"no" and the token's length for a log line: never any of its characters. */
inline std::string describeParsedTokenForLog (const OAuthResult& parsed)
{
    return std::string (parsed.success ? "yes" : "no") + ", token length: " + std::to_string (parsed.accessToken.size());
}

/** The providers' token and user-information requests hold the message
    thread: a stalled server must not hold it for longer than this. */
inline constexpr int providerRequestTimeoutMs = 10000;
} // namespace auth
