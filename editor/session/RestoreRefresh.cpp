/*
 * Runs the refresh attempts for a restored session whose stored token has expired. Each attempt
 * asks CredentialRenewal::refresh, and its landing reaches handleTokenRefreshResult only while
 * this object lives, checked through aliveFlag. A failed attempt either waits on delayedCalls and
 * then tries again, or ends the sequence through onGaveUp. refreshRetryCount counts the failed
 * attempts and goes back to zero whenever a sequence ends.
 */
#include "RestoreRefresh.h"

#include "Logger.h"
#include "SignInRules.h"

#include <juce_core/juce_core.h>

RestoreRefresh::RestoreRefresh (CredentialRenewal& r, std::shared_ptr<SessionClock> k, CredentialOwner o,
                                int firstDelayMs, Hooks h)
    : renewal (r),
      clock (std::move (k)),
      owner (std::move (o)),
      refreshRetryDelayMs (firstDelayMs),
      hooks (std::move (h))
{
}

RestoreRefresh::~RestoreRefresh()
{
    // Cleared first, so a landing that comes after destruction is dropped by ifAlive and never
    // calls into a destroyed object.
    aliveFlag->store (false);
}

void RestoreRefresh::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Attempting token refresh for provider: " + owner.providerName
                                + " (attempt " + std::to_string (refreshRetryCount + 1) + "/"
                                + std::to_string (signin::maxRefreshAttempts) + ")");
    // Runs before the renewal is asked, so getRefreshRetryCount reads 0 during the first attempt
    // and 1 during the second.
    hooks.onAttempt();

    // The restored record's token had expired: any other usable one that the
    // record holds by now was renewed elsewhere and is taken as it is.
    renewal.refresh (owner, {}, ifAlive (aliveFlag, [this] (const RefreshLanding& landing) { handleTokenRefreshResult (landing); }));
}

void RestoreRefresh::handleTokenRefreshResult (const RefreshLanding& landing)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    using Outcome = RefreshLanding::Outcome;

    if (landing.outcome == Outcome::renewed)
    {
        log.info ("Token refresh successful! New token expires in " + std::to_string (landing.tokens.expiresIn) + " seconds");
        refreshRetryCount = 0;
        hooks.onRefreshed (landing.tokens);
        return;
    }

    log.error ("Token refresh failed: " + landing.error);

    // Ends without consulting the retry rules: no further attempt can make the record the restored
    // user's again.
    if (landing.outcome == Outcome::notTheirs)
    {
        log.info ("Stored credential is no longer the restored user's, showing login screen");
        refreshRetryCount = 0;
        hooks.onGaveUp (landing);
        return;
    }

    // Rebuilt as a provider answer so the shared retry rules judge it, with refusedForGood set
    // only for that outcome.
    OAuthResult failed;
    failed.errorMessage = landing.error;
    failed.refusedForGood = landing.outcome == Outcome::refusedForGood;

    const auto decision = signin::decideAfterRefreshFailure (failed, refreshRetryCount, refreshRetryDelayMs);
    switch (decision.kind)
    {
        case signin::RefreshDecision::Kind::retry:
            // Raised before logging, so the message names the coming attempt: after the first
            // failure the count becomes 1 and the log reads "attempt 2/…".
            ++refreshRetryCount;
            log.info ("Transient error, retrying in " + std::to_string (decision.delayMs) + "ms (attempt "
                      + std::to_string (refreshRetryCount + 1) + "/" + std::to_string (signin::maxRefreshAttempts) + ")");
            hooks.onWaiting();
            // Held by delayedCalls, a member of this object, so the wait is tied to this object's
            // lifetime.
            delayedCalls.after (decision.delayMs, [this] { attemptTokenRefresh(); });
            return;

        case signin::RefreshDecision::Kind::giveUpPermanent:
            log.info ("Permanent auth error, showing login screen");
            break;

        case signin::RefreshDecision::Kind::giveUpExhausted:
            log.info ("Max retries exhausted, showing login screen");
            // A start without network must not sign the user out for good:
            // the next editor tries again.
            log.info ("Kept the stored credential for provider: " + owner.providerName + " (the refresh may succeed later)");
            break;
    }

    // Reset so that a later attemptTokenRefresh starts a fresh sequence at attempt 1.
    refreshRetryCount = 0;
    hooks.onGaveUp (landing);
}
