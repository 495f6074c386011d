#pragma once

#include "AliveFlag.h"
#include "CredentialLocking.h"
#include "SessionClock.h"
#include "SessionRestore.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The restore an editor runs as it opens: the process session, else the
    stored credentials of Google, GitHub, Discord and Microsoft in turn
    (auth::restoreFromProcess, auth::restoreFromRecord), with its outcome's
    log line.

    The process session is read at once. The credential store is another
    process's (the Credential Manager, the Secret Service), so each
    provider's record is read on that credential's thread of the module
    (CredentialLocking::runUnlocked): after the steps this process asked for
    on it before (a logout's removal), never waiting for another process's
    lock, never on the host's message thread. The answer comes on the
    message thread through the clock; until then the editor shows nothing
    but its theme toggle.

    Made and used on the message thread. Destroying it drops an answer still
    under way; a read already started runs to its end on its thread. */
class OpeningRestore
{
public:
    using Answered = std::function<void (const auth::RestoredSession&)>;

    /** Starts the restore now. The answer is there at once when the process
        session decides, or when locking runs its steps in place. */
    OpeningRestore (const ProcessSession& processSession, std::shared_ptr<auth::TokenStore> store,
                    std::shared_ptr<CredentialLocking> locking, std::shared_ptr<SessionClock> clock);
    ~OpeningRestore();

    /** An answer already there (a restore run before, which logged it). */
    static std::unique_ptr<OpeningRestore> answered (const auth::RestoredSession& restored);

    /** The answer, once it came. */
    const std::optional<auth::RestoredSession>& getAnswer() const noexcept { return answer; }

    /** answered runs with the answer: at once when it came, else when it
        comes. Only the last one given runs. */
    void whenAnswered (Answered answered);

private:
    OpeningRestore() = default;

    void readNext();
    void finish (auth::RestoredSession restored);

    std::shared_ptr<auth::TokenStore> store;
    std::shared_ptr<CredentialLocking> locking;
    std::shared_ptr<SessionClock> clock;
    std::int64_t now = 0;
    std::optional<auth::ExpectedUser> expected;
    std::vector<OAuthProvider> toRead;
    std::size_t nextToRead = 0;

    std::optional<auth::RestoredSession> answer;
    Answered onAnswer;
    AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (OpeningRestore)
};
