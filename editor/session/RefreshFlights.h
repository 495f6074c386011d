#pragma once

#include "CredentialOwner.h"
#include "OAuthManager.h"
#include "OAuthResult.h"
#include "SessionClock.h"
#include "TokenStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/** What a refresh of a stored credential came to, once its answer was
    settled with the store. */
struct RefreshLanding
{
    enum class Outcome
    {
        renewed,        ///< tokens hold the access token to send from now on
        failedForNow,   ///< nothing changed; a later attempt may succeed
        refusedForGood, ///< the provider refused the refresh token; the record that held it is gone
        notTheirs       ///< the record is gone or names another user: nothing was touched
    };

    Outcome outcome = Outcome::failedForNow;
    OAuthResult tokens;     // renewed: the tokens, with the user the record names
    std::string error;      // any other outcome: why, for the log and the screen
};

/** Settles a provider's answer to the refresh of spentRefreshToken, which
    was read from owner's record, with what the store holds now:
    - a success is saved, completed with what the record keeps and the answer
      does not repeat (the user, a refresh token not rotated), while the
      record is still the owner's and still holds spentRefreshToken; a record
      that moved on since (another editor or process renewed it) is left as it
      is, and the answer's tokens are used all the same;
    - a refusal deletes the record only while it still holds the refused
      token; when it moved on, the tokens it holds now are taken as they are;
    - a record that is gone or names another user is never written nor
      deleted: the outcome is notTheirs.
    Message thread only. */
RefreshLanding settleRefresh (auth::TokenStore& store, const CredentialOwner& owner, const std::string& spentRefreshToken,
                              const OAuthResult& answer, std::int64_t nowSeconds);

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

private:
    struct Flight;
    struct State;

    static void land (const std::weak_ptr<State>& state, const std::shared_ptr<Flight>& flight, const OAuthResult& answer);

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (RefreshFlights)
};
