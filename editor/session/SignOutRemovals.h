#pragma once

#include "OAuthProvider.h"
#include "TokenStore.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

/** The removals of stored credentials this process asked for at sign-outs
    and account deletions, until each is done. A sign-out is never undone:
    the removal waits for the credential's lock behind the steps before it,
    and an editor that opens meanwhile reads the store without waiting, so
    it could find the record still there and restore the user who just
    signed out (or the deleted account). It asks here first (covers) and
    leaves such a record alone.

    A removal that failed (the store refused or did not answer, its lock
    could not be made, no thread) stays asked for, and is tried again at the
    next chance: when the next editor of the process opens (retryFailed). A
    new sign-in saved for a provider gives up the removals over it still
    open, which would delete it (supersededBy).

    Process-wide (ofThisProcess); tests make their own. Message thread only,
    without a lock: the removals' answers come there. */
class SignOutRemovals
{
public:
    /** Whether a record is one the removal removes. */
    using Covers = std::function<bool (const StoredToken& record)>;

    /** Runs the removal once; calls done once, on the message thread, with
        whether it is done (nothing of it is left stored). */
    using Attempt = std::function<void (std::function<void (bool done)> done)>;

    SignOutRemovals() = default;

    static SignOutRemovals& ofThisProcess();

    /** Asks for the removal of provider's records that covers says, tries
        it now, and hands the first try's outcome to firstTry. */
    void remove (OAuthProvider provider, Covers covers, Attempt attempt, std::function<void (bool done)> firstTry = {});

    /** Where the removals stand now (each ask and each removal done moves
        it on): a read that starts now takes it, to ask covers with once its
        record has come. */
    std::uint64_t mark() const noexcept { return asked; }

    /** A record of provider read by a read that started at since must not
        be restored: a removal that covers it is still open, or was asked for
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
        Covers covers;
        Attempt attempt;
        Stage stage = Stage::trying;
        std::uint64_t doneAt = 0;   // the mark when it was done
    };

    void tryNow (std::uint64_t id, std::function<void (bool)> firstTry);
    void prune();

    std::vector<Removal> removals;
    std::uint64_t asked = 0;

    JUCE_DECLARE_NON_COPYABLE (SignOutRemovals)
};
