#include "CredentialRenewal.h"

#include "Logger.h"
#include "RefreshedTokens.h"
#include "SessionRestore.h"
#include "SignInRules.h"

namespace
{
/** What a renewal found in the store: the landing, or the refresh token to
    spend. */
struct Read
{
    std::optional<RefreshLanding> landing;
    std::string refreshToken;
    CredentialLocking::Held held;   // kept for the refresh
};

/** The record read again; under the credential's lock, on its thread. */
Read readForRefresh (auth::TokenStore& store, const CredentialOwner& owner, const std::string& tokenInHand,
                     std::int64_t nowSeconds)
{
    Read read;
    auto& flights = RefreshFlights::forProcess();
    const auto own = readOwnCredential (store, owner, flights.unsavedFor (owner.provider), nowSeconds);
    flights.keepUnsaved (owner.provider, own.unsaved);

    // Nothing is known about the record: it may well still be theirs.
    if (own.ownership == CredentialOwner::Ownership::unknown)
        read.landing = landed (RefreshLanding::Outcome::notSettled, "The credential store could not be read");
    else if (own.ownership != CredentialOwner::Ownership::own)
        read.landing = landed (RefreshLanding::Outcome::notTheirs, "The stored credential is no longer this user's");
    else if (own.record.accessToken != tokenInHand && auth::isUsableWithoutRefresh (own.record, nowSeconds))
    {
        Logger::getInstance().info ("Access token already renewed for provider: " + owner.providerName);
        read.landing = landed (RefreshLanding::Outcome::renewed);
        read.landing->tokens = auth::tokensOfRecord (own.record, nowSeconds);
    }
    else if (own.record.refreshToken.empty())
        read.landing = landed (RefreshLanding::Outcome::failedForNow, "No refresh token is stored for this sign-in");
    else
        read.refreshToken = own.record.refreshToken;

    return read;
}
} // namespace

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

    auto wrapped = ifAlive (aliveFlag, std::move (onLanded));
    const auto nowSeconds = clock->nowMs() / 1000;

    // The record is read under the credential's lock, off the message
    // thread; when it must be refreshed, the lock stays taken until the
    // provider's answer is settled, so no other editor or process spends
    // the same refresh token meanwhile.
    Read notRun;
    notRun.landing = landed (RefreshLanding::Outcome::notSettled, "The stored credential could not be read (no thread, or the module is ending)");

    credential.getLocking()->runFor (owner.provider, nullptr, CredentialLocking::Kind::read,
        [store = credential.getStore(), owner, tokenInHand, nowSeconds] (const CredentialLocking::Turn& turn)
        {
            Read read;
            if (! turn.proceeds())
            {
                const bool busy = turn.access == CredentialLocking::Access::busy;
                read.landing = landed (RefreshLanding::Outcome::notSettled,
                                       busy ? "The stored credential is locked by another step"
                                            : "The stored credential's lock could not be made");
                read.landing->busyElsewhere = busy;
                return read;
            }

            read = readForRefresh (*store, owner, tokenInHand, nowSeconds);
            if (! read.landing.has_value())
                read.held = turn.held;
            return read;
        },
        std::move (notRun), clock,
        ifAlive (aliveFlag, [this, owner, wrapped] (Read read) mutable
        {
            if (read.landing.has_value())
                return wrapped (*read.landing);

            RefreshFlights::forProcess().refresh (credential.providerFor (owner.provider), credential.getStore(), owner,
                                                  read.refreshToken, std::move (read.held), credential.getLocking(),
                                                  clock, std::move (wrapped));
        }));
}


//==============================================================================
void CredentialRenewal::renew (const backend::UserRef& user, Done done)
{
    const auto number = ++lastRenewal;
    renewalsUnderWay.emplace (number, std::move (done));
    attempt (number, user, 0);
}

void CredentialRenewal::attempt (int number, const backend::UserRef& user, int failedSoFar)
{
    refresh (CredentialOwner::of (*user), user->getAccessToken(),
             [this, number, failedSoFar, weakUser = std::weak_ptr<backend::SignedInUser> (user)] (const RefreshLanding& landing)
             {
                 if (renewalsUnderWay.count (number) == 0)
                     return;

                 const auto forUser = weakUser.lock();
                 if (! backend::isSignedIn (forUser))
                     return answer (number, {});

                 if (landing.outcome != RefreshLanding::Outcome::notSettled)
                     return renewed (forUser, landing, answer (number));

                 notSettled (number, forUser, landing, failedSoFar);
             });
}

CredentialRenewal::Done CredentialRenewal::answer (int number)
{
    auto waiting = renewalsUnderWay.extract (number);
    return waiting.empty() ? Done ([] (const std::string&) {}) : std::move (waiting.mapped());
}

void CredentialRenewal::answer (int number, const std::string& token)
{
    answer (number) (token);
}

void CredentialRenewal::notSettled (int number, const backend::UserRef& user, const RefreshLanding& landing, int failedSoFar)
{
    auto& log = Logger::getInstance();
    log.error ("Token refresh failed: " + landing.error);

    // As a refresh that fails for a reason that may pass: tried again after
    // the first delay, then twice that; the requests waiting for it wait on.
    OAuthResult failed;
    failed.errorMessage = landing.error;
    const auto decision = signin::decideAfterRefreshFailure (failed, failedSoFar, firstRetryDelayMs);
    if (decision.kind == signin::RefreshDecision::Kind::retry)
    {
        log.info ("The stored credential could not be used, retrying in " + std::to_string (decision.delayMs) + "ms (attempt "
                  + std::to_string (failedSoFar + 2) + "/" + std::to_string (signin::maxRefreshAttempts) + ")");
        delayedCalls.after (decision.delayMs, [this, number, failedSoFar, weakUser = std::weak_ptr<backend::SignedInUser> (user)]
        {
            if (renewalsUnderWay.count (number) == 0)
                return;
            const auto forUser = weakUser.lock();
            if (! backend::isSignedIn (forUser))
                return answer (number, {});
            attempt (number, forUser, failedSoFar + 1);
        });
        return;
    }

    // Every attempt failed: the session cannot go on without a token, and
    // ends as a restore that gives up does. Nothing is known about the
    // stored credential: it stays for the next editor.
    log.info ("Max retries exhausted, signing out; kept the stored credential for provider: "
              + CredentialOwner::of (*user).providerName);
    answer (number, {});
    user->end();
    clock->post (ifAlive (aliveFlag, [this, user, landing]
    {
        if (hooks.onRenewalFailed)
            hooks.onRenewalFailed (user, landing);
    }));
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
