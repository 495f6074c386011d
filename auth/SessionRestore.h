#pragma once

#include "OAuthProvider.h"
#include "ProcessSession.h"
#include "TokenStore.h"
#include "UnixClock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace auth
{
/** What an editor takes over when it opens. */
struct RestoredSession
{
    /** A session was found: the editor skips the sign-in screen and later either
        refreshes (pendingRefresh) or starts the session with accessToken. */
    bool restored = false;

    // Filled from the first stored record found even when it turned out
    // unusable and restored is false.
    std::string email;
    std::string provider;       // lower-case name of the credential that was read
    std::string userId;
    std::string accessToken;    // empty when a refresh is pending
    std::string refreshToken;   // the record's; empty when it has none, or the session is the process's
    std::int64_t expiresAt = 0; // when accessToken runs out (Unix seconds); 0: not known, or never

    bool pendingRefresh = false;
    OAuthProvider pendingRefreshProvider = OAuthProvider::google;
    std::string pendingRefreshToken;
};

/** GitHub gives the tokens of this flow a lifetime of 0: they do not expire,
    and the time of saving that its record holds as the expiry says nothing.
    A revoked one is refused by the backend. Pure. */
bool neverExpires (const StoredToken& record);

/** Whether a stored record's access token can be sent now without a refresh:
    it never expires, or it runs out more than 60 seconds from now (less would
    run out before the first requests are answered). Pure. */
bool isUsableWithoutRefresh (const StoredToken& record, std::int64_t now);

/** The expiry a process session keeps for an access token of provider that
    runs out at expiresAt: 0, none, for a token that never expires (GitHub's),
    whatever its record holds as the time of saving. Pure. */
std::int64_t processSessionExpiry (OAuthProvider provider, std::int64_t expiresAt);

/** The one user a restore may take the stored credential of: the user of a
    process session whose token has run out. */
struct ExpectedUser
{
    OAuthProvider provider = OAuthProvider::google;
    std::string userId;
};

/** The restore's first step, over the process memory only: the session it
    restores, or the user the store must restore (none: whoever it holds).
    A usable process session wins and the store is not read, unless its
    known expiry is within 60 seconds of now, as for a stored record. Such
    a session restores its own user only. Pure but for its log line. */
struct ProcessRestore
{
    std::optional<RestoredSession> session;
    std::optional<ExpectedUser> expected;
};

ProcessRestore restoreFromProcess (const ProcessSession& processSession, std::int64_t now);

/** The providers whose records the store's step reads, in turn: Google,
    GitHub, Discord and Microsoft, or only the expected user's. Pure. */
std::vector<OAuthProvider> providersToRead (const std::optional<ExpectedUser>& expected);

/** The restore of a new editor in one call: restoreFromProcess, then, when
    that restored nothing, restoreFromStore. The stored record of an
    expected user, while it names that user, is adopted or refreshed; when
    it is gone, or another user's, or the store does not answer, the editor
    is signed out, and no other record is tried. */
RestoredSession restoreSession (const ProcessSession& processSession, TokenStore& store, const UnixClock& now,
                                const std::function<bool (OAuthProvider, const std::function<void()>&)>& ifUnlocked = {});

/** One provider's turn of the store's step: nothing when the provider has
    no record (the next provider's turn follows, unless a user is expected:
    then the editor is signed out), else the restore's outcome. The record
    found decides. It is adopted when it expires more than 60 seconds after
    now (a GitHub record, whose token does not expire, always), set up for
    a refresh when it has a refresh token, and otherwise deleted from the
    store, leaving the editor signed out; so is a record that names no user,
    which no session could tell from another user's. A record of a user
    other than the expected one is left as it is. A store that does not
    answer ends the restore signed out with nothing deleted: the record
    that would decide is not known. Any thread.

    ifUnlocked(provider, fn) runs fn at once under the provider's
    credential lock when nobody holds it, and answers whether it ran; it
    never waits. A record is deleted only that way, read again first: a
    record another editor or process is working on (a refresh under way) is
    left to it. Empty: nobody else works on the store. */
std::optional<RestoredSession> restoreFromRecord (TokenStore& store, OAuthProvider provider, std::int64_t now,
                                                  const std::optional<ExpectedUser>& expected,
                                                  const std::function<bool (OAuthProvider, const std::function<void()>&)>& ifUnlocked = {});

/** What one provider's read comes to for a restore (restoreFromRecord
    without its store calls): nothing when the provider has no record and no
    user is expected, else the outcome, and whether the record read is dead
    and goes (deadLine and deadFailedLine say so in the log). Pure but for
    its log lines. */
struct RecordVerdict
{
    std::optional<RestoredSession> decided;
    bool deleteDead = false;
    std::string deadLine, deadFailedLine;
};

RecordVerdict judgeRecord (const TokenRead& read, OAuthProvider provider, std::int64_t now,
                           const std::optional<ExpectedUser>& expected);

/** Deletes the dead record read as dead from the store, read again first
    and left as it is when it changed meanwhile (another editor or process
    renewed or replaced it), with the verdict's log lines. Any thread; call
    it under the provider's credential lock. */
void deleteDeadRecord (TokenStore& store, OAuthProvider provider, const StoredToken& dead, const RecordVerdict& verdict);

/** The store's step in one call: restoreFromRecord for providersToRead in
    turn until one decides. Any thread. */
RestoredSession restoreFromStore (TokenStore& store, std::int64_t now, const std::optional<ExpectedUser>& expected,
                                  const std::function<bool (OAuthProvider, const std::function<void()>&)>& ifUnlocked = {});
} // namespace auth
