#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "ScopeRows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace filemanager
{
/** The page's project folders. Fetches the project list for the user asked
    for and takes it on a later turn of the message loop: only while that
    user is still the page's signed-in user, and only when no list asked for
    later was taken before it (an older answer never undoes a newer one);
    forget() drops every answer still to come. A failure is only logged; the
    folders stay.

    A list taken goes to the page (listed), and rebuilds the folders when its
    signature differs from the last one built: in the page's sort order, each
    opened as its saved state says, then each listed.

    Owned by the page. Message thread. */
class ProjectFolderLoader
{
public:
    using Projects = std::vector<BackendClient::ProjectSummary>;

    struct Hooks
    {
        std::function<backend::UserRef()> currentUser;
        std::function<void (const Projects&)> listed;
        std::function<int()> sortMode;
        std::function<bool (const ScopeKey&)> isRootOpen;
        std::function<void()> replacingFolders;
        std::function<void (const ScopeSet&)> reload;
    };

    /** signature: the page's record of the list last built, which its owner
        may empty to have the next list rebuild the folders in full. */
    ProjectFolderLoader (FilesBackend backend, ScopeRows& rows, std::string& signature, Hooks hooks);
    ~ProjectFolderLoader();

    void load (const backend::UserRef& user);
    void forget() noexcept { firstValidRequest = nextRequest; }

    /** Takes a list as an answer does. */
    void apply (const Projects& projects);

private:
    void answered (const backend::UserRef& user, std::uint64_t request, const Projects& projects);

    FilesBackend backend;
    ScopeRows& rows;
    std::string& signature;
    Hooks hooks;
    std::uint64_t nextRequest = 1, firstValidRequest = 1, lastTaken = 0;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (ProjectFolderLoader)
};
} // namespace filemanager
