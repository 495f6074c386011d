#pragma once

#include "AliveFlag.h"
#include "CredentialOwner.h"
#include "CredentialRenewal.h"
#include "DelayedCalls.h"
#include "SessionClock.h"

#include <functional>
#include <memory>
#include <string>

/** The token refresh a restored session runs before it starts, when its
    stored token has expired: at most three attempts, the second 2 s and the
    third 4 s after the failure before, ending at once when the provider
    refuses the credential or the record is no longer the restored user's.
    Each attempt is one CredentialRenewal::refresh, so it reads the record
    again first and takes a token renewed elsewhere meanwhile as it is. Only
    the provider's refusal deletes the stored credential (and only while it
    still holds the refused token); after attempts that failed for a reason
    that may pass (no network, a time-out, a server error) it stays for the
    next editor.

    Message thread only. Nothing runs once this is gone. */
class RestoreRefresh
{
public:
    struct Hooks
    {
        std::function<void()> onAttempt;        // an attempt starts (getRefreshRetryCount() tells which)
        std::function<void()> onWaiting;        // a failed attempt waits for the next
        std::function<void (const OAuthResult& tokens)> onRefreshed;
        std::function<void (const RefreshLanding& last)> onGaveUp;
    };

    RestoreRefresh (CredentialRenewal& renewal, std::shared_ptr<SessionClock> clock, CredentialOwner owner,
                    int firstDelayMs, Hooks hooks);
    ~RestoreRefresh();

    void attemptTokenRefresh();

    /** Failed attempts so far: 0 during the first. */
    int getRefreshRetryCount() const noexcept { return refreshRetryCount; }

private:
    void handleTokenRefreshResult (const RefreshLanding& landing);

    CredentialRenewal& renewal;
    const std::shared_ptr<SessionClock> clock;
    const CredentialOwner owner;
    const int refreshRetryDelayMs;
    const Hooks hooks;
    int refreshRetryCount = 0;
    DelayedCalls delayedCalls { clock };
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (RestoreRefresh)
};
