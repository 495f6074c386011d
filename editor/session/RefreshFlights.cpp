/*
 * Joins token refreshes within the process: one flight for each manager and refresh token, and a
 * second asker with the same pair waits on that flight rather than calling the provider again.
 * When the provider answers, land removes the flight and settles the answer with the store under
 * the credential lock the first caller handed in, off the message thread, then posts one landing
 * to every waiter through its own clock. Tokens the provider gave but not saved are kept per
 * provider in State behind a mutex, since settling steps use them on their threads. Provider
 * callbacks hold State only weakly, so an answer after it has gone still settles but keeps
 * nothing.
 */
#include "RefreshFlights.h"

#include "Logger.h"
#include "UnixClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

//==============================================================================
struct RefreshFlights::Flight
{
    struct Waiter
    {
        std::shared_ptr<SessionClock> clock;
        Landed onLanded;
    };

    // Weak: a flight whose manager has expired is dropped at the next refresh.
    std::weak_ptr<OAuthManager> manager;
    std::string refreshToken;
    std::shared_ptr<auth::TokenStore> store;
    CredentialOwner owner;
    // The lock the caller's read took; it passes to the settling step at landing, or is dropped at
    // module end.
    CredentialLocking::Held held;
    std::shared_ptr<CredentialLocking> locking;
    std::vector<Waiter> waiting;
};

struct RefreshFlights::State
{
    std::vector<std::shared_ptr<Flight>> underWay;

    // Read and written by the steps under the credential's lock, on their
    // threads.
    mutable std::mutex unsavedMutex;
    std::map<OAuthProvider, UnsavedTokens> unsaved;

    std::optional<UnsavedTokens> unsavedFor (OAuthProvider provider) const
    {
        const std::scoped_lock lock (unsavedMutex);
        const auto found = unsaved.find (provider);
        // A copy is returned, so the caller uses it after the mutex is released.
        return found != unsaved.end() ? std::optional<UnsavedTokens> (found->second) : std::nullopt;
    }

    void keep (OAuthProvider provider, std::optional<UnsavedTokens> tokens)
    {
        const std::scoped_lock lock (unsavedMutex);
        // An empty value erases the provider's kept tokens.
        if (tokens.has_value())
            unsaved[provider] = std::move (*tokens);
        else
            unsaved.erase (provider);
    }
};

RefreshFlights& RefreshFlights::forProcess()
{
    static RefreshFlights flights;
    return flights;
}

RefreshFlights::RefreshFlights() : state (std::make_shared<State>()) {}

RefreshFlights::~RefreshFlights() = default;

std::optional<UnsavedTokens> RefreshFlights::unsavedFor (OAuthProvider provider) const
{
    return state->unsavedFor (provider);
}

void RefreshFlights::keepUnsaved (OAuthProvider provider, std::optional<UnsavedTokens> unsaved)
{
    state->keep (provider, std::move (unsaved));
}

void RefreshFlights::refresh (const std::shared_ptr<OAuthManager>& manager, std::shared_ptr<auth::TokenStore> store,
                              const CredentialOwner& owner, const std::string& refreshToken,
                              CredentialLocking::Held held, std::shared_ptr<CredentialLocking> locking,
                              std::shared_ptr<SessionClock> clock, Landed onLanded)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (manager == nullptr || store == nullptr || locking == nullptr)
    {
        // Posted rather than called, so onLanded never runs inside refresh.
        clock->post ([onLanded = std::move (onLanded)] { onLanded (landed (RefreshLanding::Outcome::notSettled, "No provider")); });
        return;
    }

    auto& underWay = state->underWay;

    // A flight whose provider has gone will never land.
    underWay.erase (std::remove_if (underWay.begin(), underWay.end(),
                                    [] (const auto& flight) { return flight->manager.expired(); }),
                    underWay.end());

    for (const auto& flight : underWay)
    {
        // Same manager and same refresh token join the flight; a different token starts its own.
        // The joiner's held lock is not kept: it is destroyed when refresh returns.
        if (flight->manager.lock() == manager && flight->refreshToken == refreshToken)
        {
            Logger::getInstance().info ("Token refresh for provider: " + owner.providerName + " already under way, waiting for it");
            flight->waiting.push_back ({ std::move (clock), std::move (onLanded) });
            return;
        }
    }

    auto flight = std::make_shared<Flight>();
    flight->manager = manager;
    flight->refreshToken = refreshToken;
    flight->store = std::move (store);
    flight->owner = owner;
    flight->held = std::move (held);
    flight->locking = std::move (locking);
    // The first caller is the front waiter, and land uses its clock to settle.
    flight->waiting.push_back ({ std::move (clock), std::move (onLanded) });
    underWay.push_back (flight);

    // The provider may answer inside this call (a test's), or much later.
    manager->refreshAccessToken (refreshToken, [weakState = std::weak_ptr<State> (state), flight] (const OAuthResult& answer)
    {
        land (weakState, flight, answer);
    });
}

void RefreshFlights::land (const std::weak_ptr<State>& weakState, const std::shared_ptr<Flight>& flight, const OAuthResult& answer)
{
    // Removed before settling, so a refresh asked from here on starts a new flight.
    const auto current = weakState.lock();
    if (current != nullptr)
    {
        auto& underWay = current->underWay;
        underWay.erase (std::remove (underWay.begin(), underWay.end(), flight), underWay.end());
    }

    // Settled under the lock the read took, off the message thread; the
    // lock goes with the step. A settling that cannot run (no thread) still
    // keeps what the provider gave, in this process, for the owner.
    const auto provider = flight->owner.provider;
    auto clock = flight->waiting.empty() ? nullptr : flight->waiting.front().clock;
    // A flight with no waiters was ended by endAtModuleEnd, whose waiters were already told, so
    // nothing is settled.
    if (clock == nullptr)
        return;

    struct Settling
    {
        SettledRefresh settled;
        bool ran = false;
    };
    // held moves out of the flight so the step owns the lock; the Settling {} default keeps ran
    // false, letting the after-step tell a step that never ran.
    flight->locking->runFor (provider, std::exchange (flight->held, nullptr), CredentialLocking::Kind::save,
                             [weakState, flight, answer] (const CredentialLocking::Turn&)
                             {
                                 const auto current = weakState.lock();
                                 const auto provider = flight->owner.provider;
                                 Settling settling;
                                 settling.ran = true;
                                 // The tokens kept unsaved from an earlier refresh go in, and what
                                 // this settling leaves unsaved replaces them.
                                 settling.settled = settleRefresh (*flight->store, flight->owner, flight->refreshToken, answer,
                                                                   current != nullptr ? current->unsavedFor (provider) : std::nullopt,
                                                                   auth::currentUnixSeconds());
                                 if (current != nullptr)
                                     current->keep (provider, settling.settled.unsaved);
                                 return settling;
                             },
                             Settling {},
                             std::move (clock),
                             [weakState, flight, answer] (Settling settling)
                             {
                                 if (! settling.ran)
                                 {
                                     Logger::getInstance().error ("The refresh for provider: " + flight->owner.providerName
                                                                  + " could not be settled with the credential store");
                                     const auto current = weakState.lock();
                                     const auto provider = flight->owner.provider;
                                     // Without the store, the provider's answer is still settled
                                     // against the owner and the tokens kept unsaved.
                                     settling.settled = settleUnread (flight->owner, flight->refreshToken, answer,
                                                                      current != nullptr ? current->unsavedFor (provider) : std::nullopt,
                                                                      auth::currentUnixSeconds());
                                     if (current != nullptr)
                                         current->keep (provider, settling.settled.unsaved);
                                 }
                                 // Every waiter gets the same landing.
                                 post (flight, settling.settled.landing);
                             });
}

void RefreshFlights::endAtModuleEnd()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Whatever still waits for its provider is not settled: its waiters are
    // told so and its lock goes now, on this thread, never in a static's
    // destructor at unload.
    for (const auto& flight : std::exchange (state->underWay, {}))
    {
        Logger::getInstance().warn ("The module is ending: the token refresh for provider: " + flight->owner.providerName
                                    + " is not settled");
        // Dropping held releases the lock here on the message thread.
        flight->held = nullptr;
        post (flight, landed (RefreshLanding::Outcome::notSettled, "The module is ending"));
    }
}

void RefreshFlights::post (const std::shared_ptr<Flight>& flight, const RefreshLanding& landing)
{
    // exchange empties the waiters, so a flight's landing goes out at most once, each waiter's
    // callback through its own clock.
    for (auto& waiter : std::exchange (flight->waiting, {}))
        waiter.clock->post ([onLanded = std::move (waiter.onLanded), landing] { onLanded (landing); });
}
