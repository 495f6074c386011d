#pragma once

#include "AliveFlag.h"
#include "OAuthResult.h"
#include "SessionClock.h"
#include "StoredCredential.h"

#include <functional>
#include <memory>
#include <string>

/** The token refresh a restored session runs before it starts, when its
    stored token has expired: at most three attempts, the second 2 s and the
    third 4 s after the failure before, ending at once when the provider
    refuses the credential. Only such a refusal deletes the stored
    credential; after attempts that failed for a reason that may pass (no
    network, a time-out, a server error) it stays for the next editor.

    Message thread only. Nothing runs once this is gone. */
class RestoreRefresh
{
public:
    struct Hooks
    {
        std::function<void()> onAttempt;        // an attempt starts (getAttempt() tells which)
        std::function<void()> onWaiting;        // a failed attempt waits for the next
        std::function<void (const OAuthResult& kept)> onRefreshed;
        std::function<void (bool credentialDeleted, const std::string& error)> onGaveUp;
    };

    RestoreRefresh (StoredCredential& credential, std::shared_ptr<SessionClock> clock,
                    OAuthProvider provider, std::string refreshToken, int firstDelayMs, Hooks hooks);
    ~RestoreRefresh();

    void attemptTokenRefresh();

    /** Failed attempts so far: 0 during the first. */
    int getRefreshRetryCount() const noexcept { return refreshRetryCount; }

private:
    void handleTokenRefreshResult (const OAuthResult& result);

    StoredCredential& credential;
    const std::shared_ptr<SessionClock> clock;
    const OAuthProvider pendingRefreshProvider;
    const std::string pendingRefreshToken;
    const int refreshRetryDelayMs;
    const Hooks hooks;
    int refreshRetryCount = 0;
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (RestoreRefresh)
};
