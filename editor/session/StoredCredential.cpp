/*
 * Wraps a token store, a set of OAuth managers and a credential lock for one session. Saves and
 * removals run as CredentialLocking steps of the save or removal kind, and they touch the store
 * only when their turn proceeds. The save's answer is an empty function, so its result shows only
 * in the log. takeSignIn logs the sign-in, gives up a pending sign-out removal, works out the
 * expiry and only then queues the save. forgetOwn reads the record, checks ownership and target,
 * then deletes, and repeats that whole attempt once when it fails.
 */
#include "StoredCredential.h"

#include "Logger.h"
#include "SignInRules.h"
#include "SignOutRemovals.h"
#include "TokenStorage.h"

#include <juce_core/juce_core.h>

StoredCredential::StoredCredential (std::shared_ptr<auth::TokenStore> s, SharedOAuthManagers p,
                                    std::shared_ptr<CredentialLocking> l)
    : store (std::move (s)), providers (std::move (p)), locking (std::move (l))
{
}

// Google, Apple and Facebook all get the Google manager, and so does any value the switch does not
// list, since each of them leaves the switch and reaches the last return.
std::shared_ptr<OAuthManager> StoredCredential::providerFor (OAuthProvider provider) const
{
    switch (provider)
    {
        case OAuthProvider::microsoft: return providers.microsoftOAuth;
        case OAuthProvider::github:    return providers.githubOAuth;
        case OAuthProvider::discord:   return providers.discordOAuth;
        case OAuthProvider::google:
        case OAuthProvider::apple:
        case OAuthProvider::facebook:  break;
    }
    return providers.googleOAuth;
}

void StoredCredential::saveTokenToStore (const OAuthResult& result, OAuthProvider provider, std::shared_ptr<SessionClock> clock)
{
    // Never written without the lock: another process's save or removal of
    // a record in parts could otherwise leave one that reads as none. The
    // save waits for it on its thread; the session goes on from memory.
    locking->run (provider, nullptr, CredentialLocking::Kind::save,
                  [store = store, result, provider] (const CredentialLocking::Turn& turn)
                  {
                      // The lambda holds its own copy of the store pointer, so the store stays
                      // alive while the save waits on its thread; when the turn does not proceed,
                      // && skips saveToken, nothing is written, and the log line reports failed.
                      const auto saved = turn.proceeds() && store->saveToken (result, provider);
                      Logger::getInstance().info ("Saved token to Keychain for " + TokenStorage::providerToString (provider) + ": "
                                                  + (saved ? "success" : "failed"));
                  },
                  std::move (clock), [] {});
}

backend::UserRef StoredCredential::takeSignIn (const OAuthResult& result, OAuthProvider provider, SignOutRemovals& removals,
                                               std::shared_ptr<SessionClock> clock, std::int64_t& tokenExpiresAt)
{
    auto& log = Logger::getInstance();
    log.info (std::string (signin::displayNameOf (provider)) + " OAuth authentication successful!");
    log.info ("User: " + result.email + " (ID: " + result.userId + ")");
    log.info ("Access token received, expires in " + std::to_string (result.expiresIn) + " seconds");

    // This is given up before the save is queued, so the waiting removal cannot delete the record
    // this sign-in is about to write.
    removals.supersededBy (provider);
    // The clock gives milliseconds and the record takes seconds; integer division truncates, so
    // 12,999 ms becomes 12 s.
    tokenExpiresAt = auth::storedTokenOf (result, provider, clock->nowMs() / 1000).expiresAt;
    saveTokenToStore (result, provider, std::move (clock));
    return std::make_shared<backend::SignedInUser> (TokenStorage::providerToString (provider), result.userId, result.email,
                                                    result.accessToken);
}

void StoredCredential::forgetOwnLocked (std::shared_ptr<auth::TokenStore> store, const std::shared_ptr<CredentialLocking>& locking,
                                        const CredentialOwner& owner, const RemovalTarget& target, std::shared_ptr<SessionClock> clock,
                                        std::function<void (Forgotten)> done)
{
    // A turn that does not proceed yields a default Forgotten, which is failed with no record
    // taken; the same default is what done gets when the removal cannot run at all.
    locking->runFor (owner.provider, nullptr, CredentialLocking::Kind::removal,
                     [store = std::move (store), owner, target] (const CredentialLocking::Turn& turn)
                     {
                         return turn.proceeds() ? forgetOwn (*store, owner, target) : Forgotten {};
                     },
                     Forgotten {}, std::move (clock), std::move (done));
}

StoredCredential::Forgotten StoredCredential::forgetOwn (auth::TokenStore& store, const CredentialOwner& owner,
                                                         const RemovalTarget& target)
{
    const auto attempt = [&store, &owner, &target]
    {
        const auto read = store.readToken (owner.provider);
        switch (owner.ownership (read))
        {
            case CredentialOwner::Ownership::own:          break;
            case CredentialOwner::Ownership::none:         return Forgotten { Forgetting::nothingStored, {} };
            case CredentialOwner::Ownership::anotherUsers: return Forgotten { Forgetting::anotherUsers, {} };
            // An unknown ownership gives the default, failed with no record, which leads the
            // caller below to try again.
            case CredentialOwner::Ownership::unknown:      return Forgotten {};
        }
        if (! target.takes (read.record))
            return Forgotten { Forgetting::newerSignIn, {} };
        return Forgotten { store.deleteToken (owner.provider) ? Forgetting::deleted : Forgetting::failed, read.record };
    };

    // Only failed leads to the second attempt; deleted, nothingStored, anotherUsers and
    // newerSignIn are final.
    const auto first = attempt();
    if (first.outcome != Forgetting::failed)
        return first;

    Logger::getInstance().warn ("Could not remove the Keychain token for provider: " + owner.providerName + ", trying again");
    auto second = attempt();
    // When the second read was unknown, it took no record, so the first attempt's record is kept
    // and taken still names the record meant for removal. For example, if the first attempt failed
    // deleting record R and the second read was unknown, the result is failed with R.
    if (! second.taken.has_value())
        second.taken = first.taken;
    return second;
}
