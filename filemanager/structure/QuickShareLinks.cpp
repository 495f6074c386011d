/*
 * Keeps a mutex-guarded map from folder path to active QuickShare summary, which only replaceAll
 * fills or clears. Lookups can run on any thread. Two commands revoke links.
 * confirmCancelQuickShare asks, then revokes the one token the map holds for a folder. revokeUnder
 * reads the backend's list fresh, picks every link at or under a folder, and may wait for
 * beforeRevoking. revokeTokens then sends one revocation per token and reports after the last
 * reply. Callbacks go through ifAlive on the flag the destructor clears.
 */
#include "QuickShareLinks.h"

#include "BlobPathRules.h"
#include "DisplayText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "QuickShareTexts.h"

#include <algorithm>

namespace structure
{
QuickShareLinks::QuickShareLinks (filemanager::PagePort& owner, std::shared_ptr<BackendClient> client)
    : page (owner), backend (std::move (client))
{
}

QuickShareLinks::~QuickShareLinks()
{
    alive->store (false);
}

void QuickShareLinks::refreshQuickShares (std::function<void()> answered)
{
    // The user is captured before the request, so an answer for a user who has since left can be
    // recognised.
    const auto user = page.getUser();
    // When no request can be made, answered runs inside this call, which lets callers waiting on
    // it go on.
    if (! backend::isSignedIn (user) || ! backend.hasClient())
    {
        if (answered)
            answered();
        return;
    }

    backend.listQuickShares (user,
        ifAlive (alive, [this, user, answered] (const std::vector<BackendClient::QuickShareSummary>& links)
        {
            // answered runs before the user check, so a caller learns the request ended even when
            // the links are thrown away.
            if (answered)
                answered();
            if (! page.isSignedInAs (user))
                return;   // another user's links never show
            replaceAll (links);
            if (onLinksChanged)
                onLinksChanged();
        }),
        ifAlive (alive, [answered] (const BackendClient::ErrorResponse& error)
        {
            Logger::getInstance().warn ("Failed to list active QuickShares: " + capForLog (error.message));
            if (answered)
                answered();
        }));
}

void QuickShareLinks::replaceAll (const std::vector<BackendClient::QuickShareSummary>& links)
{
    // The lock is held for both the clear and the refill, so a lookup on another thread never sees
    // a half-filled map.
    const std::scoped_lock lock (quickShareMutex);
    activeQuickShares.clear();
    for (const auto& link : links)
        activeQuickShares[link.folderPath] = link;   // the later of two links wins
}

bool QuickShareLinks::hasActiveQuickShare (const std::string& folderPath) const
{
    const std::scoped_lock lock (quickShareMutex);
    return activeQuickShares.count (folderPath) > 0;
}

std::string QuickShareLinks::getQuickShareToken (const std::string& folderPath) const
{
    const std::scoped_lock lock (quickShareMutex);
    const auto it = activeQuickShares.find (folderPath);
    return it != activeQuickShares.end() ? it->second.token : std::string();
}

juce::String QuickShareLinks::getQuickShareTimeRemaining (const std::string& folderPath) const
{
    // Only expiresAt is copied under the lock. Parsing and page.nowMs() run after it is released,
    // so no lock is held while calling into the page.
    std::string expiresAt;
    {
        const std::scoped_lock lock (quickShareMutex);
        const auto it = activeQuickShares.find (folderPath);
        if (it == activeQuickShares.end())
            return {};
        expiresAt = it->second.expiresAt;
    }
    // An unparsable or past expiry is left to timeRemaining; a folder without a link already
    // returned "".
    return quicksharetexts::timeRemaining (quicksharetexts::parseExpiry (expiresAt), page.nowMs());
}

size_t QuickShareLinks::getNumActive() const
{
    const std::scoped_lock lock (quickShareMutex);
    return activeQuickShares.size();
}

std::optional<BackendClient::QuickShareSummary> QuickShareLinks::find (const std::string& folderPath) const
{
    const std::scoped_lock lock (quickShareMutex);
    const auto it = activeQuickShares.find (folderPath);
    if (it == activeQuickShares.end())
        return std::nullopt;
    return it->second;
}

void QuickShareLinks::clear()
{
    const std::scoped_lock lock (quickShareMutex);
    activeQuickShares.clear();
}

std::vector<std::string> QuickShareLinks::activeFolders() const
{
    const std::scoped_lock lock (quickShareMutex);
    std::vector<std::string> folders;
    // std::map iterates in key order, so the folders come out ascending.
    for (const auto& entry : activeQuickShares)
        folders.push_back (entry.first);
    return folders;
}

//==============================================================================
void QuickShareLinks::confirmCancelQuickShare (const juce::String& folderPath, const juce::String& folderName)
{
    // The token comes from the map, not the backend. A folder with no mapped link gets no dialog.
    const auto token = getQuickShareToken (folderPath.toStdString());
    if (token.empty())
        return;

    page.getDialogs().askChoice (ui::DialogService::Icon::question, "Cancel QuickShare",
        "Cancel the active QuickShare for '" + listing::cleanForDisplay (folderName)
            + "'?\n\nAnyone with the link will no longer be able to access this folder.",
        { { "Cancel QuickShare", 1 }, { "Keep", 0 } },
        ifAlive (alive, [this, user = page.getUser(), token] (int result)
        {
            // Only "Cancel QuickShare" (1) goes on. Keep, a missing client or a changed user stops
            // without a request.
            if (result != 1 || ! backend.hasClient() || ! page.isSignedInAs (user))
                return;

            page.setLabelText ("Cancelling QuickShare...");
            const auto failed = [this] (const std::string& message)
            {
                page.setStatusText ("Failed to cancel QuickShare");
                page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Error",
                                               "Failed to cancel QuickShare: " + listing::displayTextOf (message));
            };

            backend.revokeQuickShare (user, token,
                ifAlive (alive, [this, failed] (bool success)
                {
                    // A successful status that says "success": false did not revoke the link.
                    if (! success)
                        return failed ("the server did not confirm the cancellation");
                    page.setStatusText ("QuickShare cancelled");
                    // The map is refreshed only on success; after a failure the link stays shown.
                    refreshQuickShares();
                }),
                ifAlive (alive, [failed] (const BackendClient::ErrorResponse& error) { failed (error.message); }));
        }));
}

void QuickShareLinks::revokeUnder (const backend::UserRef& user, const std::string& folderPath,
                                   std::function<void (bool, const std::string&)> done, BeforeRevoking beforeRevoking)
{
    if (! backend.hasClient())
        return done (false, "Backend client not initialized");

    // The backend's list, not the page's map: the map misses links made in
    // another instance or since the poll stopped, and a link left alive
    // would reach whatever later takes this path.
    backend.listQuickShares (user,
        ifAlive (alive, [this, user, folderPath, done, beforeRevoking] (const std::vector<BackendClient::QuickShareSummary>& links)
        {
            // A path matches at the folder itself or below it: "a" covers "a" and "a/b", never
            // "ab".
            std::vector<BackendClient::QuickShareSummary> under;
            for (const auto& link : links)
                if (listing::pathrules::isAtOrUnder (link.folderPath, folderPath))
                    under.push_back (link);
            // Revocations go out in ascending path order. For example, links at "a/b" and "a" are
            // revoked as "a", then "a/b".
            std::stable_sort (under.begin(), under.end(),
                              [] (const auto& a, const auto& b) { return a.folderPath < b.folderPath; });

            std::vector<std::string> tokens;
            for (const auto& link : under)
                tokens.push_back (link.token);
            // With no links, revokeTokens reports success at once and beforeRevoking is skipped.
            // Without beforeRevoking, revocation starts straight away.
            if (tokens.empty() || ! beforeRevoking)
                return revokeTokens (user, tokens, done);
            // The continuation is itself wrapped in ifAlive, so calling revoke after this object
            // is gone does nothing.
            beforeRevoking (ifAlive (alive, [this, user, tokens, done] { revokeTokens (user, tokens, done); }));
        }),
        ifAlive (alive, [done] (const BackendClient::ErrorResponse& error)
        {
            // An unreadable list is a failure, and an empty error message still gets a reason.
            done (false, error.message.empty() ? std::string ("the active links could not be read") : error.message);
        }));
}

void QuickShareLinks::revokeTokens (const backend::UserRef& user, const std::vector<std::string>& tokens,
                                    std::function<void (bool, const std::string&)> done)
{
    // Nothing to revoke counts as success, and the map is not refreshed.
    if (tokens.empty())
        return done (true, {});

    struct Revocation
    {
        size_t answered = 0, total = 0;
        bool failed = false;
        std::string firstError;
        std::function<void (bool, const std::string&)> done;
    };
    auto state = std::make_shared<Revocation>();
    state->total = tokens.size();
    state->done = std::move (done);

    // Only the first failure's text is kept; later failures just mark the batch failed.
    const auto answer = [this, state] (bool revoked, const std::string& error)
    {
        if (! revoked && ! state->failed)
        {
            state->failed = true;
            state->firstError = error.empty() ? std::string ("the link could not be cancelled") : error;
        }
        // Completion goes by count, not order. With 3 tokens, whichever reply comes third triggers
        // the refresh and done.
        if (++state->answered < state->total)
            return;

        // The map is refreshed before done runs, so done's caller sees what is left, including
        // links that failed to go.
        refreshQuickShares();
        state->done (! state->failed, state->firstError);
    };

    for (const auto& token : tokens)
    {
        backend.revokeQuickShare (user, token,
            ifAlive (alive, [answer] (bool success)
            {
                // The text matters only when success is false; on success it is ignored.
                answer (success, "the server did not confirm the cancellation");
            }),
            ifAlive (alive, [answer] (const BackendClient::ErrorResponse& error)
            {
                // A link the backend no longer knows (expired or already revoked) is gone.
                answer (error.statusCode == 404, error.message);
            }));
    }
}
} // namespace structure
