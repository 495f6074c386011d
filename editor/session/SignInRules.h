#pragma once

#include "OAuthProvider.h"
#include "OAuthResult.h"

#include <string>

/** What the sign-in screen decides from a provider's failure: whether a
    sign-in was cancelled, whether a refresh can never succeed, and what to do
    after a failed refresh attempt. Pure functions. */
namespace signin
{
/** True when the text, lower-cased, contains "canceled", "cancelled" or
    "access_denied". */
bool isCancelled (const std::string& errorMessage);

/** "Google", "Microsoft", "GitHub" or "Discord" (Google for any other). */
const char* displayNameOf (OAuthProvider provider);

/** The text shown before the countdown number after a failed sign-in. */
const char* returnToLoginMessageFor (const std::string& errorMessage);

/** A restored session makes at most this many refresh attempts. */
constexpr int maxRefreshAttempts = 3;

struct RefreshDecision
{
    enum class Kind { giveUpPermanent, retry, giveUpExhausted };

    Kind kind = Kind::giveUpExhausted;
    int delayMs = 0;            // before the next attempt, for retry
};

/** After a failed refresh attempt, with failedSoFar earlier failures (0 for
    the first attempt): a refusal of the provider (OAuthResult::refusedForGood)
    gives up at once; any other failure is tried again after firstDelayMs,
    then twice that, until the attempts are used up. The message's text plays
    no part: a network error's may hold "401" as part of a port. */
RefreshDecision decideAfterRefreshFailure (const OAuthResult& failed, int failedSoFar, int firstDelayMs = 2000);

/** A failed refresh after which the stored credential can never work again:
    the provider refused it (OAuthResult::refusedForGood), and nothing else.
    Only such a failure deletes a stored credential; any other (no answer, a
    time-out, a server error, whatever its text) keeps it. */
bool isRefusedForGood (const OAuthResult& failed);
} // namespace signin

/** True when the text, ASCII-lower-cased, contains "invalid_grant", "401",
    "unauthorized" or "revoked". A guess from words only, so it decides
    nothing about a stored credential or a retry: "could not reach
    127.0.0.1:4010" holds "401". Those follow OAuthResult::refusedForGood. */
bool isPermanentAuthError (const std::string& error);
