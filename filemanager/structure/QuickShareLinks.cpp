#include "QuickShareLinks.h"

#include "DisplayText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "QuickShareTexts.h"

namespace structure
{
namespace
{
bool isAtOrUnder (const std::string& path, const std::string& folderPath)
{
    return path == folderPath
        || (path.size() > folderPath.size() && path.compare (0, folderPath.size(), folderPath) == 0
            && path[folderPath.size()] == '/');
}
} // namespace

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
    const auto user = page.getUser();
    if (! backend::isSignedIn (user) || ! backend.hasClient())
    {
        if (answered)
            answered();
        return;
    }

    backend.listQuickShares (user,
        ifAlive (alive, [this, user, answered] (const std::vector<BackendClient::QuickShareSummary>& links)
        {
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
    std::string expiresAt;
    {
        const std::scoped_lock lock (quickShareMutex);
        const auto it = activeQuickShares.find (folderPath);
        if (it == activeQuickShares.end())
            return {};
        expiresAt = it->second.expiresAt;
    }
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
    for (const auto& entry : activeQuickShares)
        folders.push_back (entry.first);
    return folders;
}

std::vector<std::string> QuickShareLinks::tokensUnder (const std::string& folderPath) const
{
    std::vector<std::string> tokens;
    const std::scoped_lock lock (quickShareMutex);
    for (const auto& [path, link] : activeQuickShares)   // the map is in ascending path order
        if (isAtOrUnder (path, folderPath))
            tokens.push_back (link.token);
    return tokens;
}

//==============================================================================
void QuickShareLinks::confirmCancelQuickShare (const juce::String& folderPath, const juce::String& folderName)
{
    const auto token = getQuickShareToken (folderPath.toStdString());
    if (token.empty())
        return;

    page.getDialogs().askChoice (ui::DialogService::Icon::question, "Cancel QuickShare",
        "Cancel the active QuickShare for '" + listing::cleanForDisplay (folderName)
            + "'?\n\nAnyone with the link will no longer be able to access this folder.",
        { { "Cancel QuickShare", 1 }, { "Keep", 0 } },
        ifAlive (alive, [this, token] (int result)
        {
            if (result != 1 || ! backend.hasClient())
                return;

            page.setLabelText ("Cancelling QuickShare...");
            const auto failed = [this] (const std::string& message)
            {
                page.setStatusText ("Failed to cancel QuickShare");
                page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Error",
                                               "Failed to cancel QuickShare: " + listing::displayTextOf (message));
            };

            backend.revokeQuickShare (page.getUser(), token,
                ifAlive (alive, [this, failed] (bool success)
                {
                    // A successful status that says "success": false did not revoke the link.
                    if (! success)
                        return failed ("the server did not confirm the cancellation");
                    page.setStatusText ("QuickShare cancelled");
                    refreshQuickShares();
                }),
                ifAlive (alive, [failed] (const BackendClient::ErrorResponse& error) { failed (error.message); }));
        }));
}

void QuickShareLinks::revokeUnder (const backend::UserRef& user, const std::string& folderPath,
                                   std::function<void (bool, const std::string&)> done)
{
    const auto tokens = tokensUnder (folderPath);

    if (tokens.empty())
        return done (true, {});
    if (! backend.hasClient())
        return done (false, "Backend client not initialized");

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

    const auto answer = [this, state] (bool revoked, const std::string& error)
    {
        if (! revoked && ! state->failed)
        {
            state->failed = true;
            state->firstError = error.empty() ? std::string ("the link could not be cancelled") : error;
        }
        if (++state->answered < state->total)
            return;

        refreshQuickShares();
        state->done (! state->failed, state->firstError);
    };

    for (const auto& token : tokens)
    {
        backend.revokeQuickShare (user, token,
            ifAlive (alive, [answer] (bool success)
            {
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
