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

/** A code exchange that completes with the user's id and e-mail:
    requestTokens runs first; its successful answer goes on to fetchUser with
    the access token and the completion, any other answer to the callback. An
    exception of requestTokens is the failure "Token exchange failed: " and its
    text. The callback runs outside the handler, so an exception of its own is
    not taken for a failed exchange, and it runs once. */
inline void exchangeCodeThenFetchUser (const std::function<OAuthResult()>& requestTokens,
                                       std::function<void (const OAuthResult&)> callback,
                                       const std::function<void (const std::string&, std::function<void (const OAuthResult&)>)>& fetchUser)
{
    OAuthResult outcome;
    bool exchanged = false;

    try
    {
        outcome = requestTokens();
        exchanged = outcome.success;
    }
    catch (const std::exception& e)
    {
        outcome = failedResult (std::string ("Token exchange failed: ") + e.what());
    }

    if (exchanged)
        fetchUser (outcome.accessToken, AttachUserInfo { outcome, std::move (callback) });
    else
        callback (outcome);
}

/** "yes"/"no" and the token's length for a log line: never any of its characters. */
inline std::string describeParsedTokenForLog (const OAuthResult& parsed)
{
    return std::string (parsed.success ? "yes" : "no") + ", token length: " + std::to_string (parsed.accessToken.size());
}

/** The providers' token and user-information requests hold the message
    thread: a stalled server must not hold it for longer than this. */
inline constexpr int providerRequestTimeoutMs = 10000;
} // namespace auth
