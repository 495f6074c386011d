/*
 * Keeps the credential removals this process asked for, each under an id drawn from one counter
 * that also stamps each completion. remove stores a removal and tryNow runs its attempt, whose
 * answer reaches settle. settle narrows the target to known tokens and marks the removal failed or
 * done. covers lets a read that took the counter's mark earlier decide whether the record it found
 * must be left alone. retryFailed reruns failed removals and supersededBy closes open ones for a
 * provider. prune keeps at most 64 done removals.
 */
#include "SignOutRemovals.h"

#include "Logger.h"
#include "TokenStorage.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace
{
// Removals done are kept this long for the reads that started before them;
// no editor reads across this many sign-outs.
constexpr std::size_t doneKept = 64;

bool holdsToken (const std::vector<std::string>& tokens, const std::string& token)
{
    // An empty token never matches, so a record with a missing token is not matched through it.
    return ! token.empty() && std::find (tokens.begin(), tokens.end(), token) != tokens.end();
}

void addTokenOnce (std::vector<std::string>& tokens, const std::string& token)
{
    // Keeps each list free of empties and duplicates.
    if (! token.empty() && ! holdsToken (tokens, token))
        tokens.push_back (token);
}
} // namespace

//==============================================================================
RemovalTarget RemovalTarget::withTokens (const std::string& accessToken, const std::string& refreshToken)
{
    RemovalTarget target;
    addTokenOnce (target.accessTokens, accessToken);
    addTokenOnce (target.refreshTokens, refreshToken);
    return target;
}

bool RemovalTarget::takes (const StoredToken& record) const
{
    const bool knowsNone = accessTokens.empty() && refreshTokens.empty();
    // Before the first answer, or while no token is known, any record of the user is taken;
    // afterwards only one with a known token.
    return untried || knowsNone || knows (record);
}

bool RemovalTarget::knows (const StoredToken& record) const
{
    return holdsToken (accessTokens, record.accessToken) || holdsToken (refreshTokens, record.refreshToken);
}

void RemovalTarget::learn (const StoredToken& record)
{
    addTokenOnce (accessTokens, record.accessToken);
    addTokenOnce (refreshTokens, record.refreshToken);
}

//==============================================================================

SignOutRemovals& SignOutRemovals::ofThisProcess()
{
    static SignOutRemovals removals;
    return removals;
}

void SignOutRemovals::remove (OAuthProvider provider, Whose whose, RemovalTarget target, Attempt attempt,
                              std::function<void (bool)> firstTry)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto id = ++asked;
    removals.push_back ({ id, provider, std::move (whose), std::move (target), std::move (attempt), Stage::trying });
    tryNow (id, std::move (firstTry));
}

void SignOutRemovals::tryNow (std::uint64_t id, std::function<void (bool)> firstTry)
{
    const auto found = std::find_if (removals.begin(), removals.end(), [id] (const auto& r) { return r.id == id; });
    if (found == removals.end())
        return;

    // A failed removal that is retried counts as trying again until its answer.
    found->stage = Stage::trying;

    // Copies: the answer may come inside this call, and the list change.
    const auto attempt = found->attempt;
    const auto target = found->target;
    attempt (target, [this, id, firstTry = std::move (firstTry)] (Tried tried)
    {
        const auto removal = std::find_if (removals.begin(), removals.end(), [id] (const auto& r) { return r.id == id; });
        // If supersededBy already marked it done, or the list was cleared, the answer changes
        // nothing, but firstTry is still called.
        if (removal != removals.end() && removal->stage == Stage::trying)
            settle (*removal, tried);
        prune();

        if (firstTry)
            firstTry (tried.outcome != Outcome::failed);
    });
}

void SignOutRemovals::settle (Removal& removal, const Tried& tried)
{
    // From now on only the record the sign-out left is taken: any later one
    // of theirs may be a new sign-in.
    removal.target.untried = false;
    if (tried.taken.has_value())
        removal.target.learn (*tried.taken);

    auto& log = Logger::getInstance();
    const auto name = TokenStorage::providerToString (removal.provider);
    switch (tried.outcome)
    {
        case Outcome::failed:
            removal.stage = Stage::failed;
            log.warn ("A stored sign-in of provider: " + name + " is still to be removed; tried again when the next editor opens");
            // Returns before doneAt is set: the removal stays failed for retryFailed and keeps
            // covering every read.
            return;

        case Outcome::newerSignIn:
            log.info ("The stored sign-in of provider: " + name + " still to be removed was replaced by a newer sign-in of its user,"
                      " which stays; its removal is given up");
            break;

        case Outcome::done:
            break;
    }

    removal.stage = Stage::done;
    // For example, with the counter at 5, finishing removal 3 sets doneAt to 6, so a read that
    // took mark 5 is still covered.
    removal.doneAt = ++asked;
}

bool SignOutRemovals::covers (OAuthProvider provider, const StoredToken& record, std::uint64_t since) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    return std::any_of (removals.begin(), removals.end(), [&] (const Removal& removal)
    {
        // A done removal with id 3 and doneAt 6 covers a read whose mark is 5 but not one whose
        // mark is 6; open removals cover reads of any mark.
        const bool applies = removal.stage != Stage::done || removal.id > since || removal.doneAt > since;
        return applies && removal.provider == provider && removal.whose (record) && removal.target.takes (record);
    });
}

void SignOutRemovals::retryFailed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<std::uint64_t> failed;
    // Ids are gathered first: an answer may arrive inside tryNow, and its prune erases from the
    // vector.
    for (const auto& removal : removals)
        if (removal.stage == Stage::failed)
            failed.push_back (removal.id);

    for (const auto id : failed)
    {
        Logger::getInstance().info ("Trying again to remove a stored sign-in this process signed out");
        tryNow (id, {});
    }
}

void SignOutRemovals::supersededBy (OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& removal : removals)
        if (removal.provider == provider && removal.stage != Stage::done)
        {
            Logger::getInstance().info ("A stored sign-in of provider: " + TokenStorage::providerToString (provider)
                                        + " still to be removed is replaced by a new sign-in, and left to it");
            // Closed without doneAt or a counter step: it covers only reads whose mark is below
            // its id, and an answer still to come is ignored.
            removal.stage = Stage::done;
        }
    prune();
}

void SignOutRemovals::prune()
{
    std::size_t done = 0;
    for (auto it = removals.rbegin(); it != removals.rend(); ++it)
        if (it->stage == Stage::done)
            ++done;
    // For example, 66 done removals give toDrop 2: the first two done ones in list order, the
    // oldest, are erased, and open ones stay wherever they are.
    if (done <= doneKept)
        return;

    // The oldest done ones go.
    auto toDrop = done - doneKept;
    removals.erase (std::remove_if (removals.begin(), removals.end(), [&toDrop] (const Removal& removal)
    {
        if (toDrop == 0 || removal.stage != Stage::done)
            return false;
        --toDrop;
        return true;
    }), removals.end());
}
