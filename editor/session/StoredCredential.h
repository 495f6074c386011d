#pragma once

#include "CredentialLocking.h"
#include "CredentialOwner.h"
#include "SharedOAuthManagers.h"
#include "SignedInUser.h"
#include "TokenStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class SignOutRemovals;
struct RemovalTarget;

/** A session's view of the credential store and of the providers that renew
    what it holds: the tokens of a sign-in saved, a record read, a user's own
    record deleted. The store is shared by every editor and host process: a record
    that names another user, or none, is never read as this session's nor
    deleted by it.

    Message thread only. */
class StoredCredential
{
public:
    StoredCredential (std::shared_ptr<auth::TokenStore> store, SharedOAuthManagers providers,
                      std::shared_ptr<CredentialLocking> locking);

    /** Microsoft, GitHub, Discord, else Google. */
    std::shared_ptr<OAuthManager> providerFor (OAuthProvider provider) const;

    /** The store itself, for work that must outlive this session. */
    const std::shared_ptr<auth::TokenStore>& getStore() const noexcept { return store; }

    /** Where the steps that read a record and then write it run. */
    const std::shared_ptr<CredentialLocking>& getLocking() const noexcept { return locking; }

    /** Saves a successful sign-in's tokens, with its log line: the user
        signed in just now, so the record becomes theirs whoever it named.
        Returns at once: the save (of a long record, several writes) runs
        under the credential's lock, waiting for it as long as it takes or
        until the module ends, never writing without it. */
    void saveTokenToStore (const OAuthResult& result, OAuthProvider provider, std::shared_ptr<SessionClock> clock);

    /** A successful sign-in taken, with its log lines: a removal of the
        provider's record still waiting from an earlier sign-out is given up
        (it would delete this sign-in), the tokens are saved
        (saveTokenToStore), and the user signed in is made; tokenExpiresAt
        gets when the token runs out, as its record says. */
    backend::UserRef takeSignIn (const OAuthResult& result, OAuthProvider provider, SignOutRemovals& removals,
                                 std::shared_ptr<SessionClock> clock, std::int64_t& tokenExpiresAt);

    enum class Forgetting
    {
        deleted,        ///< the owner's record was deleted
        nothingStored,  ///< there was no record (deleted before, or never saved)
        anotherUsers,   ///< the record names another user and stays
        newerSignIn,    ///< the owner's record is not the one to remove (a newer sign-in) and stays
        failed          ///< the store did not answer, or refused to delete, twice
    };

    struct Forgotten
    {
        Forgetting outcome = Forgetting::failed;
        std::optional<StoredToken> taken;   ///< the owner's record taken as the one to remove, deleted or not
    };

    /** Deletes the owner's record when target takes it; a newer record of
        theirs, and a record of another user, stay. A read or deletion the
        store does not answer is tried once more: a sign-in left behind on a
        shared machine would be restored by the next person to open the
        plug-in. The read and the deletion happen in this one call. Any
        thread. */
    static Forgotten forgetOwn (auth::TokenStore& store, const CredentialOwner& owner, const RemovalTarget& target);

    /** forgetOwn under the credential's lock, off the message thread, after
        the steps this process asked for on it before; at the module's end
        without the lock rather than not at all. done runs on the message
        thread through clock (its caller makes it check that its target
        lives), with failed also when the removal could not run. */
    static void forgetOwnLocked (std::shared_ptr<auth::TokenStore> store, const std::shared_ptr<CredentialLocking>& locking,
                                 const CredentialOwner& owner, const RemovalTarget& target, std::shared_ptr<SessionClock> clock,
                                 std::function<void (Forgotten)> done);

private:
    const std::shared_ptr<auth::TokenStore> store;
    const SharedOAuthManagers providers;
    const std::shared_ptr<CredentialLocking> locking;

    JUCE_DECLARE_NON_COPYABLE (StoredCredential)
};
