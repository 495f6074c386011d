#pragma once

#include "AliveFlag.h"
#include "DropHighlight.h"
#include "FilesBackend.h"
#include "FolderPreferences.h"
#include "PageUser.h"
#include "ScopeRows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace filemanager
{
class ScopeLoader;

/** The page's project folders. Fetches the project list for the user asked
    for and takes it on a later turn of the message loop: only while that
    user is still the page's signed-in user, and only when no list asked for
    later was taken before it (an older answer never undoes a newer one);
    forget() drops every answer still to come. A failure is only logged; the
    folders stay.

    A list taken goes to the page (onListed), and rebuilds the folders when
    its signature differs from the last one built: in the page's sort order,
    each opened as its saved state says, then each listed by the page's
    ScopeLoader.

    Owned by the page. Message thread. */
class ProjectFolderLoader
{
public:
    using Projects = std::vector<BackendClient::ProjectSummary>;

    /** signature: the page's record of the list last built, which its owner
        may empty to have the next list rebuild the folders in full. user: the
        page's, for whom an answer is still taken; preferences: the sort order
        and the folders' saved open states; the highlighted row may be a
        project's, so a rebuild clears it; scopes lists the new folders. */
    ProjectFolderLoader (FilesBackend backend, ScopeRows& rows, std::string& signature, const PageUser& user,
                         const FolderPreferences& preferences, DropHighlight& dropHighlight, ScopeLoader& scopes);
    ~ProjectFolderLoader();

    /** Every list taken, before the folders are rebuilt. */
    std::function<void (const Projects&)> onListed;

    /** Fetches the list for the page's user of this moment; nothing while
        nobody is signed in. */
    void load();
    void forget() noexcept { firstValidRequest = nextRequest; }

    /** Takes a list as an answer does. */
    void apply (const Projects& projects);

private:
    void answered (const backend::UserRef& user, std::uint64_t request, const Projects& projects);

    FilesBackend backend;
    ScopeRows& rows;
    std::string& signature;
    const PageUser& user;
    const FolderPreferences& preferences;
    DropHighlight& dropHighlight;
    ScopeLoader& scopes;
    std::uint64_t nextRequest = 1, firstValidRequest = 1, lastTaken = 0;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (ProjectFolderLoader)
};
} // namespace filemanager
