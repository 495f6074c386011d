#pragma once

#include "OAuthResult.h"

#include <string>

/** What the sign-in screen decides from a provider's error text: whether a
    sign-in was cancelled, whether a refresh can never succeed, and what to do
    after a failed refresh attempt. Pure functions. */
namespace signin
{
/** True when the text, lower-cased, contains "canceled", "cancelled" or
    "access_denied". */
bool isCancelled (const std::string& errorMessage);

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
    the first attempt): a permanent error gives up at once; otherwise the next
    attempt comes after firstDelayMs, then twice that, until the attempts are
    used up. */
RefreshDecision decideAfterRefreshFailure (const std::string& errorMessage, int failedSoFar, int firstDelayMs = 2000);

/** The same for a failed refresh's result: a refusal of the provider
    (OAuthResult::refusedForGood) gives up at once too. */
RefreshDecision decideAfterRefreshFailure (const OAuthResult& failed, int failedSoFar, int firstDelayMs = 2000);

/** A failed refresh after which the stored credential can never work again:
    the provider refused it, or its text says so (isPermanentAuthError). Any
    other failure (no answer, a time-out, a server error) may pass, and the
    credential is kept. */
bool isRefusedForGood (const OAuthResult& failed);
} // namespace signin

/** True when the text, ASCII-lower-cased, contains "invalid_grant", "401",
    "unauthorized" or "revoked": a refresh that can never succeed. */
bool isPermanentAuthError (const std::string& error);
