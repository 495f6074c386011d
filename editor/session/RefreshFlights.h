#pragma once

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

    Message thread only. */
class RefreshFlights
{
public:
    using Landed = std::function<void (const RefreshLanding&)>;

    /** The process's flights, made on first use. */
    static RefreshFlights& forProcess();

    RefreshFlights();
    ~RefreshFlights();

    /** Refreshes owner's record, which holds refreshToken, through manager,
        or joins the refresh of the same token under way. onLanded runs once,
        through clock, on a later turn of the message loop and never inside
        this call; it does not run if manager is destroyed before it answers. */
    void refresh (const std::shared_ptr<OAuthManager>& manager, std::shared_ptr<auth::TokenStore> store,
                  const CredentialOwner& owner, const std::string& refreshToken,
                  std::shared_ptr<SessionClock> clock, Landed onLanded);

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

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (RefreshFlights)
};
