#pragma once

#include "CredentialOwner.h"
#include "SessionClock.h"
#include "SessionEnvironment.h"
#include "SignedInUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct RemovalTarget;

/** What a session writes on this machine beside the editor's own screen and
    pages: the process session a later editor of the process adopts, the
    session's small files (SessionFiles, written in turn off the message
    thread), and at a sign-out the drag cache, the stored sign-in of the
    leaving user's provider and login_state.txt.

    The process session and the stored record may be another user's by the
    time the user leaves (another editor or process signed in since): those
    stay. The stored sign-in is removed under its credential's lock, off the
    message thread, and the process asks for it until it is done
    (SignOutRemovals): an editor that opens meanwhile does not restore the
    user, and a removal that failed is tried again when the next editor
    opens, removing only the sign-in the user left (told by its tokens from
    a newer one of theirs, which stays).

    Message thread only. */
class SessionFootprint
{
public:
    SessionFootprint (const SessionEnvironment& environment, std::shared_ptr<SessionClock> clock);

    /** user's session in the process session, with when its token runs out
        (0: never, or not known). */
    void saveProcessSession (const backend::SignedInUser& user, std::int64_t tokenExpiresAt);

    /** The process session cleared when it is user's: their session ended
        and the token it holds no longer works. */
    void forgetProcessSessionOf (const backend::SignedInUser& user);

    /** A session start at nowMs: login_state.txt written. Whether the
        connecting display shows the upgrade tips, by cached_tier.txt. */
    bool recordSessionStart (std::int64_t nowMs);

    /** The tier the backend gave the user, for the next connecting display. */
    void recordTier (const std::string& tier);

    /** leaving signs out (null: a session that never had its user), whose
        session started with refreshToken ("": none known). The process
        session is cleared unless it is another user's; the drag cache
        cleared as a sign-out clears it, unless the account was deleted (its
        copies are gone already, and a clear would write the empty manifest
        back into the folder just deleted); the stored sign-in of leaving's
        provider removed; login_state.txt deleted. notRemoved runs on the
        message thread, perhaps inside this call, when the stored sign-in
        could not be removed at the first try. */
    void signOut (const backend::SignedInUser* leaving, const std::string& refreshToken, bool accountDeleted,
                  std::function<void()> notRemoved);

private:
    void removeStoredSignIn (const CredentialOwner& owner, RemovalTarget target, std::function<void()> notRemoved);

    const SessionEnvironment environment;
    const std::shared_ptr<SessionClock> clock;

    JUCE_DECLARE_NON_COPYABLE (SessionFootprint)
};
