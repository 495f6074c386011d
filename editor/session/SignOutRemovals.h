#pragma once

#include "OAuthProvider.h"
#include "TokenStore.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/** Which of a user's stored records a removal removes. Its first try, right
    after the sign-out and the steps asked before it, takes whatever record
    of theirs is stored (renewed by another editor or host, or not): that is
    the sign-in the user left. A later try takes only that record: the user
    may have signed in again since, in another host, and that newer sign-in
    is theirs to keep. The record holds no time it was saved, so it is told
    by its tokens: a new sign-in brings a new access token and refresh
    token, a renewal keeps the refresh token unless the provider rotates it.
    The tokens known are the session's own at the sign-out (its access token,
    and the refresh token it started with) and those of each record of
    theirs a try took. A removal that knows none (none given, no record
    read) cannot tell its record from a newer one, and keeps taking any of
    theirs.

    Holds tokens: never logged. Pure; a copy goes with each try. */
struct RemovalTarget
{
    /** What a removal asks for when it knows accessToken and refreshToken
        of the record (each empty: not known). */
    static RemovalTarget withTokens (const std::string& accessToken, const std::string& refreshToken);

    /** Whether a try removes record, which names one of the removal's users. */
    bool takes (const StoredToken& record) const;

    /** The record's access token or refresh token is one known. */
    bool knows (const StoredToken& record) const;

    /** record is the one to remove: its tokens are known from now on. */
    void learn (const StoredToken& record);

    bool untried = true;        // no try has answered yet
    std::vector<std::string> accessTokens;
    std::vector<std::string> refreshTokens;
};

/** The removals of stored credentials this process asked for at sign-outs
    and account deletions, until each is done. A sign-out is never undone:
    the removal waits for the credential's lock behind the steps before it,
    and an editor that opens meanwhile reads the store without waiting, so
    it could find the record still there and restore the user who just
    signed out (or the deleted account). It asks here first (covers) and
    leaves such a record alone.

    A removal that failed (the store refused or did not answer, its lock
    could not be made, no thread) stays asked for, and is tried again at the
    next chance: when the next editor of the process opens (retryFailed).
    It removes only the record it was asked for (RemovalTarget) and covers
    only that one: a newer sign-in of the user, saved since in another host,
    is restored as any other, and the retry that finds it gives the removal
    up. A new sign-in saved for a provider in this process gives up the
    removals over it still open, which would delete it (supersededBy).

    Process-wide (ofThisProcess); tests make their own. Message thread only,
    without a lock: the removals' answers come there. */
class SignOutRemovals
{
public:
    /** Whether a record names a user whose record the removal removes. */
    using Whose = std::function<bool (const StoredToken& record)>;

    /** What one try came to. */
    enum class Outcome
    {
        done,           ///< nothing of it is left stored
        failed,         ///< the store refused or did not answer: still to be removed
        newerSignIn     ///< the record of theirs is not the one asked for: given up
    };

    struct Tried
    {
        Outcome outcome = Outcome::failed;
        std::optional<StoredToken> taken;   ///< the record of theirs the try took as the one to remove
    };

    /** Runs the removal once, removing a record of whose only when target
        takes it; calls done once, on the message thread. */
    using Attempt = std::function<void (const RemovalTarget& target, std::function<void (Tried)> done)>;

    SignOutRemovals() = default;

    static SignOutRemovals& ofThisProcess();

    /** Asks for the removal of provider's record of whose, target as known
        now, tries it now, and hands firstTry whether the first try left
        nothing of it stored. */
    void remove (OAuthProvider provider, Whose whose, RemovalTarget target, Attempt attempt,
                 std::function<void (bool done)> firstTry = {});

    /** Where the removals stand now (each ask and each removal done moves
        it on): a read that starts now takes it, to ask covers with once its
        record has come. */
    std::uint64_t mark() const noexcept { return asked; }

    /** A record of provider read by a read that started at since must not
        be restored: it is the record of a removal still open, or asked for
        or done since the read started (its record may have been read before
        it was removed). */
    bool covers (OAuthProvider provider, const StoredToken& record, std::uint64_t since) const;

    /** The removals that failed are tried again. */
    void retryFailed();

    /** A new sign-in was saved for provider: the removals over it still open
        are given up. */
    void supersededBy (OAuthProvider provider);

    /** Tests only: every removal is forgotten (a test's store that refused
        one is gone with its test; the next test of the process starts
        clean). An answer still to come finds nothing to mark. */
    void forgetAllForTesting() { removals.clear(); }

private:
    enum class Stage { trying, failed, done };

    struct Removal
    {
        std::uint64_t id = 0;
        OAuthProvider provider = OAuthProvider::google;
        Whose whose;
        RemovalTarget target;
        Attempt attempt;
        Stage stage = Stage::trying;
        std::uint64_t doneAt = 0;   // the mark when it was done
    };

    void tryNow (std::uint64_t id, std::function<void (bool)> firstTry);
    void settle (Removal& removal, const Tried& tried);
    void prune();

    std::vector<Removal> removals;
    std::uint64_t asked = 0;

    JUCE_DECLARE_NON_COPYABLE (SignOutRemovals)
};
