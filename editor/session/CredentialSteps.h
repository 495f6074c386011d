#pragma once

#include "CredentialOwner.h"
#include "OAuthResult.h"
#include "TokenStore.h"

#include <cstdint>
#include <optional>
#include <string>

/*  The steps that read a user's stored credential and then act on what they
    read: the renewal's read of the record, and the settling of a refresh's
    answer. Each is one call over the store that touches nothing else: what it
    found that this process must remember (tokens whose save failed) it hands
    back for the caller to keep. So whatever must hold across the read and
    the write (one host process against another) can wrap each of them, and
    forgetting a user's record (StoredCredential::forgetOwn) and the restore's
    step over the store (auth::restoreFromStore), in one place.

    Each runs under the credential's lock (CredentialLocking), on that
    step's thread. */

/** Tokens a refresh gave a user whose save failed, kept in the process for
    that user: the store still holds the record they replace, whose refresh
    token may have been spent (a provider that rotates refuses it now), so the
    kept tokens are the user's credential until they are saved, which the
    next step over the user's record tries again. */
struct UnsavedTokens
{
    std::string userId;
    std::string storedRefreshToken;     // the refresh token of the record the store still holds
    StoredToken record;                 // what the record should hold
};

/** What a refresh of a stored credential came to, once its answer was
    settled with the store. */
struct RefreshLanding
{
    enum class Outcome
    {
        renewed,        ///< tokens hold the access token to send from now on
        failedForNow,   ///< the provider gave no tokens; nothing changed; a later attempt may succeed
        notSettled,     ///< the store could not be read, or the answer settled with it (no answer, its lock
                        ///  busy or not makeable, no thread, the module's end): nothing is known to have changed
        refusedForGood, ///< the provider refused the refresh token; the record that held it is gone
        notTheirs       ///< the record is gone or names another user: nothing was touched
    };

    Outcome outcome = Outcome::failedForNow;
    OAuthResult tokens;     // renewed: the tokens, with the user the record names
    std::string error;      // any other outcome: why, for the log and the screen

    /** notSettled: the credential stayed locked by another window or host
        for longer than any step holds it. */
    bool busyElsewhere = false;
    /** failedForNow: no answer came from the provider (OAuthResult::unanswered). */
    bool providerUnreached = false;
};

/** A landing of outcome with error. */
RefreshLanding landed (RefreshLanding::Outcome outcome, std::string error = {});

/** A user's credential as the store holds it now, for a renewal. */
struct OwnCredential
{
    CredentialOwner::Ownership ownership = CredentialOwner::Ownership::none;

    /** own: the record, or the tokens kept unsaved for the user when the
        store still holds the record they replace and saving them failed
        again. */
    StoredToken record;

    /** What the process keeps unsaved for the user from now on. */
    std::optional<UnsavedTokens> unsaved;
};

/** Reads owner's record, and saves the tokens kept unsaved for them when the
    store still holds the record those replace. A record that moved on
    (renewed elsewhere, or another sign-in's), is gone or names another user
    drops what was kept; a store that does not answer keeps it. */
OwnCredential readOwnCredential (auth::TokenStore& store, const CredentialOwner& owner,
                                 const std::optional<UnsavedTokens>& unsaved, std::int64_t nowSeconds);

struct SettledRefresh
{
    RefreshLanding landing;
    std::optional<UnsavedTokens> unsaved;   // what the process keeps unsaved for the owner from now on
};

/** What settling a provider's answer comes to when the store cannot be
    read, or the settling could not run: a success is used, and kept unsaved
    for the owner (it was had with their refresh token: the tokens are
    theirs, whatever the store holds), saved at the next step over their
    record; anything else is notSettled and changes nothing. Pure. */
SettledRefresh settleUnread (const CredentialOwner& owner, const std::string& spentRefreshToken,
                             const OAuthResult& answer, const std::optional<UnsavedTokens>& unsaved,
                             std::int64_t nowSeconds);

/** Settles a provider's answer to the refresh of spentRefreshToken, which
    was read from owner's credential (their record, or the tokens kept
    unsaved for them), with what the store holds now:
    - a success is saved, completed with what the record keeps and the answer
      does not repeat (the user, the refresh token when it is not rotated),
      while the record is still the owner's
      and still holds spentRefreshToken; a save that fails keeps the tokens
      unsaved; a record that moved on since (another editor or process
      renewed it) is left as it is, and the answer's tokens are used all the
      same;
    - a refusal deletes the record only while it still holds the refused
      token; when it moved on, the tokens it holds now are taken as they are;
    - a record that is gone or names another user is never written nor
      deleted: the outcome is notTheirs;
    - a store that does not answer is never taken for a record that is gone
      or another user's: settleUnread. */
SettledRefresh settleRefresh (auth::TokenStore& store, const CredentialOwner& owner, const std::string& spentRefreshToken,
                              const OAuthResult& answer, const std::optional<UnsavedTokens>& unsaved,
                              std::int64_t nowSeconds);
