/*
 * Uses the same request-numbering scheme as the folder loader, but the user is passed into load()
 * and the current one is fetched through the currentUser callback. An accepted list goes to the
 * deliver callback instead of being applied here.
 */
#include "ProjectListLoader.h"

#include "LogRedaction.h"
#include "Logger.h"

namespace filemanager
{
ProjectListLoader::ProjectListLoader (FilesBackend client, std::function<backend::UserRef()> user,
                                      std::function<void (const Projects&)> deliverFn)
    : backend (std::move (client)), currentUser (std::move (user)), deliver (std::move (deliverFn))
{
}

ProjectListLoader::~ProjectListLoader()
{
    alive->store (false);
}

void ProjectListLoader::load (const backend::UserRef& user)
{
    if (! backend::isSignedIn (user))
        return;

    Logger::getInstance().info ("FileManagerView::loadProjects - fetching project list");

    // Numbers start at 1 and lastDelivered at 0, so the first answer passes the ordering check.
    const auto request = nextRequest++;
    backend.listProjects (user,
        ifAlive (alive, [this, user, request] (const Projects& projects)
        {
            // The rebuild runs on a later turn of the message loop.
            postIfAlive (alive, [this, user, request, projects] { answered (user, request, projects); });
        }),
        ifAlive (alive, [] (const BackendClient::ErrorResponse& error)
        {
            Logger::getInstance().error ("FileManagerView::loadProjects failed: " + redactForLog (capForLog (error.message)));
        }));
}

void ProjectListLoader::answered (const backend::UserRef& user, std::uint64_t request, const Projects& projects)
{
    // currentUser() is asked when the answer is handled, not when it was requested, so a sign-out
    // in between drops the list.
    const bool forUser = backend::isSignedIn (user) && currentUser() == user;
    if (! forUser || request < firstValidRequest || request <= lastDelivered)
    {
        Logger::getInstance().info ("FileManagerView::loadProjects - dropped a list that no longer applies");
        return;
    }

    lastDelivered = request;
    deliver (projects);
}
} // namespace filemanager
