#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace filemanager
{
/** Fetches the project list for the user asked for and hands it on, on a
    later turn of the message loop: only while that user is still the page's
    signed-in user, and only when no list asked for later was handed on
    before it (an older answer never undoes a newer one). forget() drops
    every answer still to come. A failure is only logged; the rows stay.

    Owned by the page. Message thread. */
class ProjectListLoader
{
public:
    using Projects = std::vector<BackendClient::ProjectSummary>;

    /** currentUser: the page's user when an answer comes; deliver: the page's
        rebuild of its project folders. */
    ProjectListLoader (FilesBackend backend, std::function<backend::UserRef()> currentUser,
                       std::function<void (const Projects&)> deliver);
    ~ProjectListLoader();

    void load (const backend::UserRef& user);
    void forget() noexcept { firstValidRequest = nextRequest; }

private:
    void answered (const backend::UserRef& user, std::uint64_t request, const Projects& projects);

    FilesBackend backend;
    std::function<backend::UserRef()> currentUser;
    std::function<void (const Projects&)> deliver;
    std::uint64_t nextRequest = 1, firstValidRequest = 1, lastDelivered = 0;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (ProjectListLoader)
};
} // namespace filemanager
