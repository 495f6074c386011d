#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "PagePort.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace structure
{
/** The page's picture of its active QuickShare links (folder path of the
    shared scope to its link), refreshed from the backend, read by the rows'
    painting and menu and by the page's schedule; and the commands that cancel
    links: one through the "Cancel QuickShare" question, or every link at or
    under a folder that is about to be moved, renamed or deleted.

    Requests are made for the page's user of the moment they are asked; an
    answer that comes once that user is no longer the page's changes
    nothing. Message thread, except the lookups, which take quickShareMutex
    and may be called from any thread. Results arriving after this object is
    gone do nothing. */
class QuickShareLinks
{
public:
    QuickShareLinks (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend);
    ~QuickShareLinks();

    /** Runs after the map was replaced by a list: the rows show the links. */
    std::function<void()> onLinksChanged;

    /** Asks the backend for the active links and replaces the map with them;
        a failed request keeps the map and only logs. answered, when given,
        runs once the answer came either way, or inside this call when no
        request could be made. */
    void refreshQuickShares (std::function<void()> answered = {});

    bool hasActiveQuickShare (const std::string& folderPath) const;

    /** The link's token, or "". */
    std::string getQuickShareToken (const std::string& folderPath) const;

    /** "M:SS" until the link expires, "0:00" once expired, "" without a link. */
    juce::String getQuickShareTimeRemaining (const std::string& folderPath) const;

    size_t getNumActive() const;

    /** The link of folderPath, if any. */
    std::optional<BackendClient::QuickShareSummary> find (const std::string& folderPath) const;

    /** Forgets every link (logout). */
    void clear();

    /** The "Cancel QuickShare" question, then the revocation, for the
        page's user of this moment; nothing once they have signed out.
        Nothing when the folder has no link in the map. */
    void confirmCancelQuickShare (const juce::String& folderPath, const juce::String& folderName);

    /** Runs once the list showed links to revoke, before any is revoked:
        it calls revoke to go on, or never calls it to revoke nothing. */
    using BeforeRevoking = std::function<void (std::function<void()> revoke)>;

    /** Revokes, for user, every link the backend lists as active at
        folderPath or below it ("a" covers "a" and "a/b", never "ab"), then
        refreshes the map. The list is read first, whatever the map holds.
        done gets true when every one is gone (a link the backend no longer
        knows counts as gone), else false and the first failure's text (a
        list that cannot be read is a failure). done runs later, never after
        this object is destroyed nor once user has signed out; without a
        backend it runs inside this call. With beforeRevoking, a list that
        names links waits for it; when it never goes on, done never runs. */
    void revokeUnder (const backend::UserRef& user, const std::string& folderPath,
                      std::function<void (bool ok, const std::string& error)> done,
                      BeforeRevoking beforeRevoking = {});

    /** The folder paths that have a link, in ascending order. */
    std::vector<std::string> activeFolders() const;

    /** Replaces the map, as a successful list does (tests and the list). */
    void replaceAll (const std::vector<BackendClient::QuickShareSummary>& links);

private:
    void revokeTokens (const backend::UserRef& user, const std::vector<std::string>& tokens,
                       std::function<void (bool, const std::string&)> done);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    std::map<std::string, BackendClient::QuickShareSummary> activeQuickShares;
    mutable std::mutex quickShareMutex;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (QuickShareLinks)
};
} // namespace structure
