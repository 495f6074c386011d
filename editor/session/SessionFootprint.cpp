/*
 * Keeps the session's marks on this machine. It fills the process session from the signed-in user
 * and posts the writes of login_state.txt and cached_tier.txt to the environment's file writer. At
 * a sign-out it clears the process session unless another user's valid session has replaced it,
 * clears the drag cache, hands the stored sign-in's removal to the process's SignOutRemovals, and
 * posts the deletion of login_state.txt. Ownership is judged through CredentialOwner throughout.
 */
#include "SessionFootprint.h"

#include "LocalAccountData.h"
#include "Logger.h"
#include "SessionFiles.h"
#include "SessionRestore.h"
#include "SignOutRemovals.h"
#include "StoredCredential.h"

SessionFootprint::SessionFootprint (const SessionEnvironment& env, std::shared_ptr<SessionClock> c)
    : environment (env), clock (std::move (c))
{
}

void SessionFootprint::saveProcessSession (const backend::SignedInUser& user, std::int64_t tokenExpiresAt)
{
    auto& session = environment.processSession();
    session.provider = user.getProvider();
    session.accessToken = user.getAccessToken();
    session.userId = user.getUserId();
    session.email = user.getEmail();
    // valid is set last, after every field holds the new user's values.
    session.valid = true;

    // When this token runs out, so that a later editor can judge it as it
    // would judge a stored record; a token that never runs out (GitHub's)
    // gives the session no expiry. Known from where the token came: the
    // store is not read here, on the message thread.
    session.expiresAt = auth::processSessionExpiry (providerIndexFromName (session.provider), tokenExpiresAt);

    Logger::getInstance().info ("Process session saved for: " + session.email);
}

void SessionFootprint::forgetProcessSessionOf (const backend::SignedInUser& user)
{
    // Only this user's own session is cleared; a session another user saved since then stays.
    if (CredentialOwner::of (user).owns (environment.processSession()))
        environment.processSession() = {};
}

bool SessionFootprint::recordSessionStart (std::int64_t nowMs)
{
    const SessionFiles files (environment.appDataFolder);
    // Read by nothing: a failed write is only logged (by SessionFiles).
    environment.sessionFileWriting()->post ([files, nowMs]
    {
        if (files.writeLoginState (nowMs))
            Logger::getInstance().info ("Saved login state to: " + files.loginStateFile().getFullPathName().toStdString()
                                        + " (timestamp: " + std::to_string (nowMs) + ")");
    });
    // cached_tier.txt is read here, on the calling thread, while the login_state write is only
    // posted. A recordTier posted earlier may not have run yet, so the tips follow whatever tier
    // is on disk at this moment.
    return SessionFiles::showsUpgradeTips (files.readCachedTier());
}

void SessionFootprint::recordTier (const std::string& tier)
{
    // The SessionFiles value is copied into the write, so the posted work holds nothing of this
    // footprint.
    environment.sessionFileWriting()->post ([files = SessionFiles (environment.appDataFolder), tier] { files.writeCachedTier (tier); });
}

void SessionFootprint::signOut (const backend::SignedInUser* leaving, const std::string& refreshToken, bool accountDeleted,
                                std::function<void()> notRemoved)
{
    auto& log = Logger::getInstance();
    // With no leaving user there is no owner, so the process session is always cleared and no
    // stored sign-in is removed.
    const auto owner = leaving != nullptr ? std::optional<CredentialOwner> (CredentialOwner::of (*leaving)) : std::nullopt;

    auto& processSession = environment.processSession();
    // The session is kept only when it is both valid and owned by someone else; an invalid session
    // of another user is cleared.
    if (owner.has_value() && ! owner->owns (processSession) && processSession.valid)
    {
        log.info ("Process session kept: it is another user's");
    }
    else
    {
        processSession = {};
        log.info ("Process session cleared");
    }

    // The stored sign-in is removed only for a leaving user who has a provider name; otherwise
    // notRemoved never runs.
    if (! accountDeleted)
        clearDragCacheAtSignOut (environment, leaving);

    // Only the session's provider: other providers' records stay.
    if (owner.has_value() && ! leaving->getProvider().empty())
        removeStoredSignIn (*owner, RemovalTarget::withTokens (leaving->getAccessToken(), refreshToken), std::move (notRemoved));

    // The deletion goes on the same file writer as the sign-in's write, after it.
    environment.sessionFileWriting()->post ([files = SessionFiles (environment.appDataFolder)] { files.deleteLoginState(); });
}

void SessionFootprint::removeStoredSignIn (const CredentialOwner& owner, RemovalTarget target, std::function<void()> notRemoved)
{
    using Forgetting = StoredCredential::Forgetting;
    using Outcome = SignOutRemovals::Outcome;

    // Holds no editor: it is tried again after this editor has gone.
    const auto attempt = [store = environment.credentialStore, locking = environment.locking(), clock = clock, owner]
                         (const RemovalTarget& target, std::function<void (SignOutRemovals::Tried)> tried)
    {
        StoredCredential::forgetOwnLocked (store, locking, owner, target, clock,
                                           [name = owner.providerName, tried] (StoredCredential::Forgotten forgotten)
        {
            auto& log = Logger::getInstance();
            // A deleted record, an empty store and another user's record all count as done; only a
            // newer sign-in and a failure are reported as something else.
            auto outcome = Outcome::done;
            switch (forgotten.outcome)
            {
                case Forgetting::deleted:
                    log.info ("Cleared Keychain token for provider: " + name);
                    break;
                case Forgetting::nothingStored:
                    log.info ("No Keychain token left to clear for provider: " + name);
                    break;
                case Forgetting::anotherUsers:
                    log.info ("Kept Keychain token for provider: " + name + " (not this user's)");
                    break;
                case Forgetting::newerSignIn:
                    log.info ("Kept Keychain token for provider: " + name + " (a newer sign-in of this user)");
                    // The user's newer sign-in stays, and is reported apart from done so that
                    // SignOutRemovals can tell the two cases apart.
                    outcome = Outcome::newerSignIn;
                    break;
                case Forgetting::failed:
                    // The next editor would sign in as this user: they must know.
                    log.error ("Could not remove the Keychain token for provider: " + name + "; the sign-in stays on this computer");
                    outcome = Outcome::failed;
                    break;
            }
            tried ({ outcome, std::move (forgotten.taken) });
        });
    };

    // The predicate tells SignOutRemovals which records of owner.provider are this owner's. The
    // last callback gets whether the removal succeeded, and calls notRemoved only on a failure and
    // only when a callback was given.
    environment.signOutRemovals().remove (owner.provider, [owner] (const StoredToken& record) { return owner.owns (record); },
                                          std::move (target), attempt,
                                          [notRemoved = std::move (notRemoved)] (bool removed)
                                          {
                                              if (! removed && notRemoved)
                                                  notRemoved();
                                          });
}
