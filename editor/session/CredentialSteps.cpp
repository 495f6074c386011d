/*
 * Reads a user's stored record and settles a refresh answer against it, each in one pass over the
 * token store. Tokens whose save failed are handed back to the caller in the result rather than
 * kept here. readOwnCredential and settleRefresh first classify the read through the owner's
 * ownership, then look for kept tokens with unsavedOver. Those tokens count only while the store
 * still holds the refresh token they replace. When the store cannot be read, settleRefresh falls
 * back to settleUnread, which never touches the store.
 */
#include "CredentialSteps.h"

#include "Logger.h"
#include "RefreshedTokens.h"

namespace
{
using Ownership = CredentialOwner::Ownership;

/** The tokens kept unsaved for owner, when the store still holds the record
    they replace. */
const UnsavedTokens* unsavedOver (const StoredToken& stored, const CredentialOwner& owner,
                                  const std::optional<UnsavedTokens>& unsaved)
{
    // All four must hold. If kept tokens replace refresh token A but the store now holds B
    // (renewed elsewhere), the result is null, and callers then drop or ignore what was kept.
    const bool applies = unsaved.has_value() && owner.owns (stored) && unsaved->userId == owner.userId
                      && unsaved->storedRefreshToken == stored.refreshToken;
    return applies ? &*unsaved : nullptr;
}

UnsavedTokens keptUnsaved (const CredentialOwner& owner, std::string storedRefreshToken, const OAuthResult& tokens,
                           std::int64_t nowSeconds)
{
    // The stored record's refresh token is recorded alongside, so a later read can tell whether
    // the store has moved on from the record these tokens replace.
    return { owner.userId, std::move (storedRefreshToken), auth::storedTokenOf (tokens, owner.provider, nowSeconds) };
}

/** The landing of a provider's answer that gave no tokens and did not refuse
    the grant. */
RefreshLanding failedForNow (const OAuthResult& answer)
{
    // The provider's own text wins; the fixed text covers a success flag with an empty access
    // token.
    auto landing = landed (RefreshLanding::Outcome::failedForNow,
                           answer.errorMessage.empty() ? std::string ("Missing access token in response") : answer.errorMessage);
    // Lets callers tell an unreachable provider from one that answered without tokens.
    landing.providerUnreached = answer.unanswered;
    return landing;
}
} // namespace

RefreshLanding landed (RefreshLanding::Outcome outcome, std::string error)
{
    RefreshLanding landing;
    landing.outcome = outcome;
    landing.error = std::move (error);
    return landing;
}

//==============================================================================
OwnCredential readOwnCredential (auth::TokenStore& store, const CredentialOwner& owner,
                                 const std::optional<UnsavedTokens>& unsaved, std::int64_t nowSeconds)
{
    OwnCredential credential;
    const auto read = store.readToken (owner.provider);
    credential.ownership = owner.ownership (read);

    // Nothing is known of the store, so the kept tokens stay as they were, and record is left
    // empty.
    if (credential.ownership == Ownership::unknown)
    {
        credential.unsaved = unsaved;
        return credential;
    }

    // Gone or another user's: credential.unsaved stays empty, so what was kept is dropped.
    if (credential.ownership != Ownership::own)
        return credential;

    credential.record = read.record;
    const auto* kept = unsavedOver (read.record, owner, unsaved);
    if (kept == nullptr)
        return credential;

    auto& log = Logger::getInstance();
    // The kept tokens' save is retried now that the store answers again.
    if (store.saveToken (auth::tokensOfRecord (kept->record, nowSeconds), owner.provider))
    {
        log.info ("Saved the renewed token kept for provider: " + owner.providerName + " since its save failed");
        credential.record = kept->record;
        return credential;
    }

    log.error ("The renewed token for provider: " + owner.providerName + " still could not be saved; kept in this process");
    // Saving failed once more: the kept tokens still serve as the user's record, and they stay
    // kept for the next try.
    credential.record = kept->record;
    credential.unsaved = *kept;
    return credential;
}

//==============================================================================
SettledRefresh settleUnread (const CredentialOwner& owner, const std::string& spentRefreshToken,
                             const OAuthResult& answer, const std::optional<UnsavedTokens>& unsaved,
                             std::int64_t nowSeconds)
{
    auto& log = Logger::getInstance();
    SettledRefresh settled;

    // Without the store nothing can be deleted or written, so a refusal is reported as notSettled,
    // and the unsaved tokens pass through unchanged.
    if (! answer.success || answer.accessToken.empty())
    {
        // A refusal is the store's to settle; any other failure is the
        // provider's, told as settleRefresh tells it.
        if (answer.refusedForGood)
        {
            log.error ("Kept the refused credential for provider: " + owner.providerName + ": it could not be settled with the store");
            settled.landing = landed (RefreshLanding::Outcome::notSettled, "The refresh could not be settled with the credential store");
        }
        else
        {
            settled.landing = failedForNow (answer);
        }
        settled.unsaved = unsaved;
        return settled;
    }

    // Had with the owner's refresh token: the tokens are theirs, whatever
    // the store holds now. They are saved once it answers again.
    const auto keptFor = unsaved.has_value() && unsaved->userId == owner.userId
                      && unsaved->record.refreshToken == spentRefreshToken;
    // A bare record holding just the user and the spent token, so the merge can fill in what the
    // answer omits.
    StoredToken spent;
    spent.userId = owner.userId;
    spent.refreshToken = spentRefreshToken;

    settled.landing.outcome = RefreshLanding::Outcome::renewed;
    // Example: the store holds A, the kept tokens hold B, and B was spent. The merge then builds
    // on the kept record, and the new unsaved entry still names A, so it matches the store at the
    // next read.
    settled.landing.tokens = auth::mergeRefreshedTokens (keptFor ? unsaved->record : spent, answer);
    settled.unsaved = keptUnsaved (owner, keptFor ? unsaved->storedRefreshToken : spentRefreshToken,
                                   settled.landing.tokens, nowSeconds);
    log.error ("The renewed token for provider: " + owner.providerName
               + " is kept in this process until it can be saved");
    return settled;
}

SettledRefresh settleRefresh (auth::TokenStore& store, const CredentialOwner& owner, const std::string& spentRefreshToken,
                              const OAuthResult& answer, const std::optional<UnsavedTokens>& unsaved,
                              std::int64_t nowSeconds)
{
    auto& log = Logger::getInstance();
    const auto& name = owner.providerName;
    const bool succeeded = answer.success && ! answer.accessToken.empty();
    SettledRefresh settled;

    // Only a success or a refusal needs the store; any other failure changes nothing.
    if (! succeeded && ! answer.refusedForGood)
    {
        settled.landing = failedForNow (answer);
        settled.unsaved = unsaved;
        return settled;
    }

    const auto read = store.readToken (owner.provider);
    const auto ownership = owner.ownership (read);

    if (ownership == Ownership::unknown)
    {
        log.error ("The credential store could not be read for provider: " + name + " to settle the refresh");
        return settleUnread (owner, spentRefreshToken, answer, unsaved, nowSeconds);
    }

    // settled.unsaved is left empty here, so tokens kept for this user are dropped.
    if (ownership != Ownership::own)
    {
        log.info ("Left the stored credential for provider: " + name + " alone: it is no longer this user's");
        settled.landing = landed (RefreshLanding::Outcome::notTheirs, "The stored credential is no longer this user's");
        return settled;
    }

    // What the user's credential is now: the record, or the tokens kept
    // unsaved over it.
    const auto* kept = unsavedOver (read.record, owner, unsaved);
    const auto& current = kept != nullptr ? kept->record : read.record;
    // The spent token is compared with the kept tokens when they apply, because those may hold a
    // token newer than the store's.
    const bool stillHoldsSpentToken = current.refreshToken == spentRefreshToken;

    if (succeeded)
    {
        settled.landing.outcome = RefreshLanding::Outcome::renewed;
        settled.landing.tokens = auth::mergeRefreshedTokens (current, answer);

        // The record moved on: the answer's tokens are still used but are not written, and nothing
        // is kept unsaved.
        if (! stillHoldsSpentToken)
        {
            log.info ("Stored credential for provider: " + name + " was renewed elsewhere meanwhile; kept as it is");
            return settled;
        }

        if (store.saveToken (settled.landing.tokens, owner.provider))
        {
            log.info ("Saved token to Keychain for " + name + ": success");
            return settled;
        }

        // The store may still hold the spent refresh token: sending it again
        // would be refused, and the refusal would end the credential.
        log.error ("Saved token to Keychain for " + name + ": failed; the renewed token is kept in this process until it can be saved");
        // The store's own refresh token is recorded, not the kept one, because the next read
        // matches against what the store holds.
        settled.unsaved = keptUnsaved (owner, read.record.refreshToken, settled.landing.tokens, nowSeconds);
        return settled;
    }

    // Refused. Another editor or process may have spent the token first and
    // stored its successor: that record is the user's working credential.
    if (! stillHoldsSpentToken)
    {
        log.info ("Refresh token of provider: " + name + " was replaced meanwhile; the stored credential is taken as it is");
        settled.landing.outcome = RefreshLanding::Outcome::renewed;
        // Someone else's successor record is used as the working credential; kept tokens that
        // still apply are carried on.
        settled.landing.tokens = auth::tokensOfRecord (current, nowSeconds);
        settled.unsaved = kept != nullptr ? std::optional<UnsavedTokens> (*kept) : std::nullopt;
        return settled;
    }

    // Deletion happens only here, once the record is known to still hold the refused token.
    if (store.deleteToken (owner.provider))
        log.info ("Deleted the refused credential for provider: " + name);
    else
        log.error ("The refused credential for provider: " + name + " could not be deleted");

    settled.landing = landed (RefreshLanding::Outcome::refusedForGood, answer.errorMessage);
    return settled;
}
