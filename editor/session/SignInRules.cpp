/*
 * Decides what a provider's failure means for sign-in: whether it was a cancellation, what the
 * countdown line says, and whether a failed refresh is retried, given up for good or given up
 * after too many tries. The word checks lower-case the text and look for any of a few substrings.
 * The retry decision looks only at the result's flags and the count of earlier failures.
 */
#include "SignInRules.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string lowerAscii (std::string text)
{
    // Only 'A' to 'Z' are lowered; every other byte, including those above 127, passes through
    // unchanged, and the unsigned char parameter keeps such bytes from being negative.
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c)
                    { return static_cast<char> (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

bool containsAny (const std::string& text, std::initializer_list<const char*> needles)
{
    // Plain substring search, so an empty needle list yields false.
    return std::any_of (needles.begin(), needles.end(),
                        [&text] (const char* needle) { return text.find (needle) != std::string::npos; });
}
} // namespace

namespace signin
{
bool isCancelled (const std::string& errorMessage)
{
    return containsAny (lowerAscii (errorMessage), { "canceled", "cancelled", "access_denied" });
}

const char* displayNameOf (OAuthProvider provider)
{
    switch (provider)
    {
        case OAuthProvider::microsoft: return "Microsoft";
        case OAuthProvider::github:    return "GitHub";
        case OAuthProvider::discord:   return "Discord";
        case OAuthProvider::google:
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    // Google, Apple and Facebook fall out of the switch to here, as does any value outside the
    // enum.
    return "Google";
}

const char* returnToLoginMessageFor (const std::string& errorMessage)
{
    return isCancelled (errorMessage) ? "Authentication canceled. Returning to login in "
                                      : "Authentication failed. Returning to login in ";
}

RefreshDecision decideAfterRefreshFailure (const OAuthResult& failed, int failedSoFar, int firstDelayMs)
{
    // The refusal is checked first, so it gives up even on the very first failure.
    if (isRefusedForGood (failed))
        return { RefreshDecision::Kind::giveUpPermanent, 0 };

    // The delay doubles per earlier failure: with firstDelayMs 2000, failedSoFar 0 gives a retry
    // after 2000 ms, 1 gives 4000 ms, and 2 gives 3, not below 3, so it gives up.
    if (failedSoFar + 1 < maxRefreshAttempts)
        return { RefreshDecision::Kind::retry, firstDelayMs << failedSoFar };

    return { RefreshDecision::Kind::giveUpExhausted, 0 };
}

bool isRefusedForGood (const OAuthResult& failed)
{
    // A result marked as a success never counts, even if refusedForGood is set.
    return ! failed.success && failed.refusedForGood;
}
} // namespace signin

bool isPermanentAuthError (const std::string& error)
{
    return containsAny (lowerAscii (error), { "invalid_grant", "401", "unauthorized", "revoked" });
}
