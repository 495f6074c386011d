#include "RestoreRefresh.h"

#include "Logger.h"
#include "SignInRules.h"
#include "TokenStorage.h"

#include <juce_core/juce_core.h>

RestoreRefresh::RestoreRefresh (StoredCredential& c, std::shared_ptr<SessionClock> k, OAuthProvider provider,
                                std::string refreshToken, int firstDelayMs, Hooks h)
    : credential (c),
      clock (std::move (k)),
      pendingRefreshProvider (provider),
      pendingRefreshToken (std::move (refreshToken)),
      refreshRetryDelayMs (firstDelayMs),
      hooks (std::move (h))
{
}

RestoreRefresh::~RestoreRefresh()
{
    aliveFlag->store (false);
}

void RestoreRefresh::attemptTokenRefresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Attempting token refresh for provider: " + TokenStorage::providerToString (pendingRefreshProvider)
                                + " (attempt " + std::to_string (refreshRetryCount + 1) + "/"
                                + std::to_string (signin::maxRefreshAttempts) + ")");
    hooks.onAttempt();

    credential.refresh (pendingRefreshProvider, pendingRefreshToken,
                        ifAlive (aliveFlag, [this] (const OAuthResult& result) { handleTokenRefreshResult (result); }));
}

void RestoreRefresh::handleTokenRefreshResult (const OAuthResult& refreshed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();

    if (refreshed.success)
    {
        log.info ("Token refresh successful! New token expires in " + std::to_string (refreshed.expiresIn) + " seconds");
        refreshRetryCount = 0;
        hooks.onRefreshed (credential.keepRefreshed (refreshed, pendingRefreshProvider));
        return;
    }

    log.error ("Token refresh failed: " + refreshed.errorMessage);

    const auto decision = signin::decideAfterRefreshFailure (refreshed, refreshRetryCount, refreshRetryDelayMs);
    switch (decision.kind)
    {
        case signin::RefreshDecision::Kind::retry:
            ++refreshRetryCount;
            log.info ("Transient error, retrying in " + std::to_string (decision.delayMs) + "ms (attempt "
                      + std::to_string (refreshRetryCount + 1) + "/" + std::to_string (signin::maxRefreshAttempts) + ")");
            hooks.onWaiting();
            clock->callAfter (decision.delayMs, ifAlive (aliveFlag, [this] { attemptTokenRefresh(); }));
            return;

        case signin::RefreshDecision::Kind::giveUpPermanent:
            log.info ("Permanent auth error, showing login screen");
            break;

        case signin::RefreshDecision::Kind::giveUpExhausted:
            log.info ("Max retries exhausted, showing login screen");
            break;
    }

    refreshRetryCount = 0;

    // Only a refusal of the provider ends the credential. A start without
    // network must not sign the user out for good: the next editor tries again.
    const auto refused = signin::isRefusedForGood (refreshed);
    if (refused)
        credential.forget (pendingRefreshProvider);
    else
        log.info ("Kept the stored credential for provider: " + TokenStorage::providerToString (pendingRefreshProvider)
                  + " (the refresh may succeed later)");

    hooks.onGaveUp (refused, refreshed.errorMessage);
}
