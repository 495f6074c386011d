#pragma once

#include "CredentialLocking.h"
#include "CredentialOwner.h"
#include "CredentialSteps.h"
#include "OAuthManager.h"
#include "OAuthResult.h"
#include "SessionClock.h"
#include "TokenStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/** The refreshes of stored credentials under way in this process. A refresh
    token may be spent once only where a provider rotates it: two editors that
    restore together, or two renewals that overlap, must not both spend it, or
    the second is refused and its refusal would end the credential the first
    just saved. So there is at most one refresh per provider object and
    refresh token at a time; whoever asks meanwhile waits for its landing.

    The answer is settled with the store (settleRefresh) as soon as it comes,
    whoever still waits for it: an editor closed during its refresh loses
    nothing the provider gave. The flights hold the store and the clocks, never
    an editor.

    They also keep, per provider, the tokens a refresh gave whose save failed
    (UnsavedTokens), for their user only, until a later step over that user's
    record saves them or finds that the record moved on.

    Across processes the refresh runs under the credential's lock
    (CredentialLocking): the renewal took it to read the record, the flight
    keeps it while the provider answers, and the settling runs under it,
    off the message thread, before it goes.

    Message thread only, but for unsavedFor and keepUnsaved, which the steps
    under the lock call on their thread. */
class RefreshFlights
{
public:
    using Landed = std::function<void (const RefreshLanding&)>;

    /** The process's flights, made on first use. */
    static RefreshFlights& forProcess();

    RefreshFlights();
    ~RefreshFlights();

    /** Refreshes owner's record, which holds refreshToken, through manager,
        or joins the refresh of the same token under way. held is the
        credential's lock, taken by the read that found refreshToken, kept
        until the answer is settled under locking. onLanded runs once,
        through clock, on a later turn of the message loop and never inside
        this call; it does not run if manager is destroyed before it answers. */
    void refresh (const std::shared_ptr<OAuthManager>& manager, std::shared_ptr<auth::TokenStore> store,
                  const CredentialOwner& owner, const std::string& refreshToken,
                  CredentialLocking::Held held, std::shared_ptr<CredentialLocking> locking,
                  std::shared_ptr<SessionClock> clock, Landed onLanded);

    /** The module's end, once the providers' answers that came have landed:
        every flight still waiting for its provider is answered notSettled,
        and its lock goes now. Message thread (the exit entry point). */
    void endAtModuleEnd();

    /** The tokens kept unsaved for the provider's credential, whichever user
        they are for; the steps over the record check that. */
    std::optional<UnsavedTokens> unsavedFor (OAuthProvider provider) const;

    /** What a step over the provider's record hands back to keep (nothing:
        none is kept any more). */
    void keepUnsaved (OAuthProvider provider, std::optional<UnsavedTokens> unsaved);

private:
    struct Flight;
    struct State;

    static void land (const std::weak_ptr<State>& state, const std::shared_ptr<Flight>& flight, const OAuthResult& answer);
    static void post (const std::shared_ptr<Flight>& flight, const RefreshLanding& landing);

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (RefreshFlights)
};
