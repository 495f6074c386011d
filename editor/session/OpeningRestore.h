#pragma once

#include "AliveFlag.h"
#include "CredentialLocking.h"
#include "DelayedCalls.h"
#include "SessionClock.h"
#include "SessionEnvironment.h"
#include "SessionRestore.h"
#include "SignedInUsers.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SignOutRemovals;

/** The restore an editor runs as it opens: the process session, else the
    stored credentials of Google, GitHub, Discord and Microsoft, the first
    that has a record deciding (auth::restoreFromProcess, auth::judgeRecord),
    with its outcome's log line.

    The process session is read at once. The credential store is another
    process's (the Credential Manager, the Secret Service), so the four
    records are read at once, each on a thread of its own
    (CredentialLocking::runAside): never on the host's message thread, never
    behind a step that waits for a lock (a read needs none: the store keeps a
    record readable while it is replaced). A record whose parts do not agree
    with its header (torn: another process was saving it) is read again
    under the credential's lock before it decides. The answer comes on the
    message thread through the clock, within boundMs: a store that has not
    answered by then leaves the editor signed out, and what it answers later
    is not taken.

    A sign-out is never undone: a record this process was asked to remove
    (SignOutRemovals: a logout's or an account deletion's removal still
    waiting for its lock, or one that failed) counts as none. A removal that
    failed is tried again as the restore begins.

    The opening editor counts as signed in from its first answer: each
    record read that names a user makes it a member of the process's
    SignedInUsers as that user until the restore has answered (so another
    editor's account deletion spares the shared files, and ends it: the
    deleted account's record then counts as gone). The answer is taken only
    while the process session is as it was when the restore began; when
    another editor started a session meanwhile, the restore begins again.

    Made and used on the message thread. Destroying it drops an answer still
    under way; a read already started runs to its end on its thread. */
class OpeningRestore
{
public:
    using Answered = std::function<void (const auth::RestoredSession&)>;

    /** The longest an opening waits for the store: one call's bound and a
        margin for a record in parts. */
    static int boundMs() noexcept;

    /** Starts the restore now. The answer is there at once when the process
        session decides, or when the environment's locking runs its steps in
        place. */
    explicit OpeningRestore (const SessionEnvironment& environment);
    ~OpeningRestore();

    /** An answer already there (a restore run before, which logged it). */
    static std::unique_ptr<OpeningRestore> answered (const auth::RestoredSession& restored);

    /** The restore in one call on this thread, with its log lines: the
        process session, else the stored records in turn (a dead one removed
        only while nobody else works on it). For tests of the transitions
        and tools, whose store answers at once. */
    static auth::RestoredSession restoreAtOnce (const SessionEnvironment& environment);

    /** The answer, once it came. */
    const std::optional<auth::RestoredSession>& getAnswer() const noexcept { return answer; }

    /** answered runs with the answer: at once when it came, else when it
        comes. Only the last one given runs. The opening's own memberships
        of the signed-in users go after it has run. */
    void whenAnswered (Answered answered);

private:
    OpeningRestore() = default;

    struct ProviderRead
    {
        std::optional<auth::TokenRead> read;
        bool readAgain = false;     // a torn record is being read again under the lock
        bool gone = false;          // its account was deleted in another editor meanwhile
    };

    void begin();
    void startRead (OAuthProvider provider, bool underLock);
    void onRead (std::uint64_t generation, OAuthProvider provider, auth::TokenRead read);
    void joinAs (OAuthProvider provider, const StoredToken& record);
    void decide();
    void deleteDead (OAuthProvider provider, const StoredToken& dead, const auth::RecordVerdict& verdict);
    void finish (auth::RestoredSession restored);
    void deliver();
    static void logOutcome (const auth::RestoredSession& restored);

    ProcessSession* processSession = nullptr;
    SignedInUsers* signedInUsers = nullptr;
    SignOutRemovals* removals = nullptr;
    std::shared_ptr<auth::TokenStore> store;
    std::shared_ptr<CredentialLocking> locking;
    std::shared_ptr<SessionClock> clock;

    // This attempt of the restore; a new one begins when the process session
    // changed before the answer.
    std::uint64_t generation = 0;
    ProcessSession atBegin;
    std::int64_t now = 0;
    std::uint64_t removalsMark = 0;
    std::optional<auth::ExpectedUser> expected;
    std::vector<OAuthProvider> toRead;
    std::map<OAuthProvider, ProviderRead> reads;
    std::map<OAuthProvider, std::unique_ptr<SignedInUsers::Membership>> memberships;

    std::optional<auth::RestoredSession> answer;
    Answered onAnswer;
    DelayedCalls delayedCalls { clock };
    AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (OpeningRestore)
};
