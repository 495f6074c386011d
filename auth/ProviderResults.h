#pragma once

#include "OAuthResult.h"
#include "ProviderHttp.h"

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

/** The failure result of a request that threw: prefix and the exception's
    text, unanswered when no answer came (NoAnswer). */
inline OAuthResult failedRequest (const char* prefix, const std::exception& e)
{
    auto result = failedResult (prefix + std::string (e.what()));
    result.unanswered = dynamic_cast<const NoAnswer*> (&e) != nullptr;
    return result;
}

/** The tokens completed with the user's id and e-mail. A failed
    user-information request fails the whole step with its own result, and the
    tokens just obtained are dropped. */
inline OAuthResult withUserInfo (const OAuthResult& tokens, const OAuthResult& userInfo)
{
    if (! userInfo.success)
        return userInfo;

    auto result = tokens;
    result.userId = userInfo.userId;
    result.email = userInfo.email;
    return result;
}

/** What a failed user step does to a token request that reads the user. */
enum class UserStep
{
    required,   ///< it fails the whole step (a sign-in: nobody signed in)
    optional    ///< the tokens stand without a user (a refresh: the provider has
                ///  spent the refresh token they replace, a rotating one is
                ///  refused from now on, so they are the credential now, and
                ///  the user is the one whose stored record was refreshed)
};

/** A token request that completes with the user's id and e-mail (a code
    exchange, or a refresh that reads the user again): requestTokens runs
    first; its successful answer goes on to fetchUser with the access token,
    any other answer is the outcome. An exception of requestTokens is the
    failure failurePrefix and its text (failedRequest). Blocks for both requests: a request
    thread only (ProviderRequests). */
inline OAuthResult tokensThenUser (const std::function<OAuthResult()>& requestTokens, const char* failurePrefix,
                                   const std::function<OAuthResult (const std::string& accessToken)>& fetchUser,
                                   UserStep userStep = UserStep::required)
{
    OAuthResult tokens;
    try
    {
        tokens = requestTokens();
    }
    catch (const std::exception& e)
    {
        return failedRequest (failurePrefix, e);
    }

    if (! tokens.success)
        return tokens;

    const auto user = fetchUser (tokens.accessToken);
    if (! user.success && userStep == UserStep::optional)
        return tokens;
    return withUserInfo (tokens, user);
}

/** "yes"/"no" and the token's length for a log line: never any of its characters. */
inline std::string describeParsedTokenForLog (const OAuthResult& parsed)
{
    return std::string (parsed.success ? "yes" : "no") + ", token length: " + std::to_string (parsed.accessToken.size());
}

/** How long any one of the providers' token and user-information requests
    may take before it fails: the sign-in or refresh waiting for it ends no
    later than its requests' time-outs. */
inline constexpr int providerRequestTimeoutMs = 10000;
} // namespace auth
