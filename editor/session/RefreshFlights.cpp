#include "RefreshFlights.h"

#include "Logger.h"
#include "RefreshedTokens.h"
#include "TokenStorage.h"
#include "UnixClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace
{
RefreshLanding landed (RefreshLanding::Outcome outcome, std::string error = {})
{
    RefreshLanding landing;
    landing.outcome = outcome;
    landing.error = std::move (error);
    return landing;
}

} // namespace

RefreshLanding settleRefresh (auth::TokenStore& store, const CredentialOwner& owner, const std::string& spentRefreshToken,
                              const OAuthResult& answer, std::int64_t nowSeconds)
{
    auto& log = Logger::getInstance();
    const auto& name = owner.providerName;
    const bool succeeded = answer.success && ! answer.accessToken.empty();

    if (! succeeded && ! answer.refusedForGood)
        return landed (RefreshLanding::Outcome::failedForNow,
                       answer.errorMessage.empty() ? std::string ("Missing access token in response") : answer.errorMessage);

    const auto record = store.loadToken (owner.provider);
    if (! record.has_value() || ! owner.owns (*record))
    {
        log.info ("Left the stored credential for provider: " + name + " alone: it is no longer this user's");
        return landed (RefreshLanding::Outcome::notTheirs, "The stored credential is no longer this user's");
    }

    const bool stillHoldsSpentToken = record->refreshToken == spentRefreshToken;

    if (succeeded)
    {
        RefreshLanding landing;
        landing.outcome = RefreshLanding::Outcome::renewed;
        landing.tokens = auth::mergeRefreshedTokens (*record, answer);

        if (stillHoldsSpentToken)
        {
            const auto saved = store.saveToken (landing.tokens, owner.provider);
            log.info ("Saved token to Keychain for " + name + ": " + (saved ? "success" : "failed"));
        }
        else
        {
            log.info ("Stored credential for provider: " + name + " was renewed elsewhere meanwhile; kept as it is");
        }
        return landing;
    }

    // Refused. Another editor or process may have spent the token first and
    // stored its successor: that record is the user's working credential.
    if (! stillHoldsSpentToken)
    {
        log.info ("Refresh token of provider: " + name + " was replaced meanwhile; the stored credential is taken as it is");
        RefreshLanding landing;
        landing.outcome = RefreshLanding::Outcome::renewed;
        landing.tokens = auth::tokensOfRecord (*record, nowSeconds);
        return landing;
    }

    store.deleteToken (owner.provider);
    log.info ("Deleted the refused credential for provider: " + name);
    return landed (RefreshLanding::Outcome::refusedForGood, answer.errorMessage);
}

//==============================================================================
struct RefreshFlights::Flight
{
    struct Waiter
    {
        std::shared_ptr<SessionClock> clock;
        Landed onLanded;
    };

    std::weak_ptr<OAuthManager> manager;
    std::string refreshToken;
    std::shared_ptr<auth::TokenStore> store;
    CredentialOwner owner;
    std::vector<Waiter> waiting;
};

struct RefreshFlights::State
{
    std::vector<std::shared_ptr<Flight>> underWay;
};

RefreshFlights& RefreshFlights::forProcess()
{
    static RefreshFlights flights;
    return flights;
}

RefreshFlights::RefreshFlights() : state (std::make_shared<State>()) {}

RefreshFlights::~RefreshFlights() = default;

void RefreshFlights::refresh (const std::shared_ptr<OAuthManager>& manager, std::shared_ptr<auth::TokenStore> store,
                              const CredentialOwner& owner, const std::string& refreshToken,
                              std::shared_ptr<SessionClock> clock, Landed onLanded)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (manager == nullptr || store == nullptr)
    {
        clock->post ([onLanded = std::move (onLanded)] { onLanded (landed (RefreshLanding::Outcome::failedForNow, "No provider")); });
        return;
    }

    auto& underWay = state->underWay;

    // A flight whose provider has gone will never land.
    underWay.erase (std::remove_if (underWay.begin(), underWay.end(),
                                    [] (const auto& flight) { return flight->manager.expired(); }),
                    underWay.end());

    for (const auto& flight : underWay)
    {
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
    if (const auto current = weakState.lock())
    {
        auto& underWay = current->underWay;
        underWay.erase (std::remove (underWay.begin(), underWay.end(), flight), underWay.end());
    }

    const auto landing = settleRefresh (*flight->store, flight->owner, flight->refreshToken, answer, auth::currentUnixSeconds());

    for (auto& waiter : std::exchange (flight->waiting, {}))
        waiter.clock->post ([onLanded = std::move (waiter.onLanded), landing] { onLanded (landing); });
}
