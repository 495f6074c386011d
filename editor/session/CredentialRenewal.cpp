#include "CredentialRenewal.h"

#include "Logger.h"
#include "RefreshedTokens.h"
#include "SessionRestore.h"

CredentialRenewal::CredentialRenewal (StoredCredential& c, ProcessSession& session, std::shared_ptr<SessionClock> k, Hooks h)
    : credential (c), processSession (session), clock (std::move (k)), hooks (std::move (h))
{
}

CredentialRenewal::~CredentialRenewal()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);

    for (auto& [number, done] : std::exchange (renewalsUnderWay, {}))
        clock->post ([done = std::move (done)] { done ({}); });
}

void CredentialRenewal::install (const backend::UserRef& user)
{
    // Not ifAlive: a renewal asked for after the editor went is still answered, with no token.
    user->setRenewer ([this, alive = aliveFlag, weakUser = std::weak_ptr<backend::SignedInUser> (user)] (Done done)
    {
        const auto renewing = weakUser.lock();
        if (! alive->load() || renewing == nullptr)
            done ({});
        else
            renew (renewing, std::move (done));
    });
}

//==============================================================================
void CredentialRenewal::refresh (const CredentialOwner& owner, const std::string& tokenInHand, RefreshFlights::Landed onLanded)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    auto wrapped = ifAlive (aliveFlag, std::move (onLanded));
    const auto nowSeconds = clock->nowMs() / 1000;

    auto& flights = RefreshFlights::forProcess();
    const auto own = readOwnCredential (*credential.getStore(), owner, flights.unsavedFor (owner.provider), nowSeconds);
    flights.keepUnsaved (owner.provider, own.unsaved);

    if (own.ownership == CredentialOwner::Ownership::unknown)
    {
        // Nothing is known about the record: it may well still be theirs.
        RefreshLanding unread;
        unread.error = "The credential store could not be read";
        return land (std::move (unread), std::move (wrapped));
    }

    if (own.ownership != CredentialOwner::Ownership::own)
    {
        RefreshLanding gone;
        gone.outcome = RefreshLanding::Outcome::notTheirs;
        gone.error = "The stored credential is no longer this user's";
        return land (std::move (gone), std::move (wrapped));
    }

    const auto& record = own.record;
    if (record.accessToken != tokenInHand && auth::isUsableWithoutRefresh (record, nowSeconds))
    {
        log.info ("Access token already renewed for provider: " + owner.providerName);
        RefreshLanding taken;
        taken.outcome = RefreshLanding::Outcome::renewed;
        taken.tokens = auth::tokensOfRecord (record, nowSeconds);
        return land (std::move (taken), std::move (wrapped));
    }

    if (record.refreshToken.empty())
    {
        RefreshLanding none;
        none.error = "No refresh token is stored for this sign-in";
        return land (std::move (none), std::move (wrapped));
    }

    flights.refresh (credential.providerFor (owner.provider), credential.getStore(), owner,
                     record.refreshToken, clock, std::move (wrapped));
}

void CredentialRenewal::land (RefreshLanding landing, RefreshFlights::Landed onLanded)
{
    clock->post ([landing = std::move (landing), onLanded = std::move (onLanded)] { onLanded (landing); });
}

//==============================================================================
void CredentialRenewal::renew (const backend::UserRef& user, Done done)
{
    const auto number = ++lastRenewal;
    renewalsUnderWay.emplace (number, std::move (done));

    refresh (CredentialOwner::of (*user), user->getAccessToken(),
             [this, number, weakUser = std::weak_ptr<backend::SignedInUser> (user)] (const RefreshLanding& landing)
             {
                 auto waiting = renewalsUnderWay.extract (number);
                 if (waiting.empty())
                     return;

                 const auto forUser = weakUser.lock();
                 if (! backend::isSignedIn (forUser))
                     waiting.mapped() ({});
                 else
                     renewed (forUser, landing, waiting.mapped());
             });
}

void CredentialRenewal::renewed (const backend::UserRef& user, const RefreshLanding& landing, const Done& done)
{
    auto& log = Logger::getInstance();
    const auto owner = CredentialOwner::of (*user);
    using Outcome = RefreshLanding::Outcome;

    if (landing.outcome == Outcome::renewed)
    {
        const auto& token = landing.tokens.accessToken;

        // A later editor of this process adopts the token that works now,
        // unless the process session has since gone to someone else or away.
        if (owner.owns (processSession))
        {
            processSession.accessToken = token;
            processSession.expiresAt = auth::processSessionExpiry (owner.provider,
                                                                   clock->nowMs() / 1000 + landing.tokens.expiresIn);
        }

        log.info ("Access token renewed, expires in " + std::to_string (landing.tokens.expiresIn) + " seconds");
        done (token);
        return;
    }

    log.error ("Token refresh failed: " + landing.error);

    if (landing.outcome == Outcome::failedForNow)
    {
        // The refused request reports its own error; a later one may renew.
        log.info ("Kept the stored credential for provider: " + owner.providerName + " (its refresh may succeed later)");
        done ({});
        return;
    }

    if (landing.outcome == Outcome::refusedForGood)
    {
        log.info ("The provider refused the stored credential for good, signing out");
        if (owner.owns (processSession))
            processSession = {};
    }
    else
    {
        log.info ("The stored credential for provider: " + owner.providerName + " is no longer this user's, signing out");
    }

    user->end();
    done ({});

    // Signed out on a later turn, away from the request that was refused.
    clock->post (ifAlive (aliveFlag, [this, user] { hooks.onCredentialLost (user); }));
}
