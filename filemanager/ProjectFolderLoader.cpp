/*
 * Loads project folders in three steps: load() tags each listProjects request with a rising
 * number, and the success callback posts answered() to a later message-loop turn. answered()
 * passes only current, newest answers to apply(), which reports the list and rebuilds the rows
 * when its signature changes. The alive flag, cleared in the destructor, keeps callbacks from
 * reaching a destroyed loader.
 */
#include "ProjectFolderLoader.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "ProjectListOrder.h"
#include "ScopeLoader.h"

namespace filemanager
{
ProjectFolderLoader::ProjectFolderLoader (FilesBackend client, ScopeRows& scopeRows, std::string& listSignature,
                                          const PageUser& pageUser, const FolderPreferences& folderPreferences,
                                          DropHighlight& highlight, ScopeLoader& scopeLoader)
    : backend (std::move (client)), rows (scopeRows), signature (listSignature), user (pageUser),
      preferences (folderPreferences), dropHighlight (highlight), scopes (scopeLoader)
{
}

ProjectFolderLoader::~ProjectFolderLoader()
{
    alive->store (false);
}

void ProjectFolderLoader::load()
{
    auto forUser = user.get();
    if (! backend::isSignedIn (forUser))
        return;

    Logger::getInstance().info ("FileManagerView::loadProjects - fetching project list");

    // Example: with requests 3 and 4 in flight, if 4 lands first, lastTaken becomes 4 and 3 is
    // dropped when it lands. forget() sets firstValidRequest to nextRequest, dropping every
    // request already asked.
    const auto request = nextRequest++;
    backend.listProjects (forUser,
        ifAlive (alive, [this, forUser, request] (const Projects& projects)
        {
            // The rebuild runs on a later turn of the message loop.
            postIfAlive (alive, [this, forUser, request, projects] { answered (forUser, request, projects); });
        }),
        ifAlive (alive, [] (const BackendClient::ErrorResponse& error)
        {
            Logger::getInstance().error ("FileManagerView::loadProjects failed: " + redactForLog (capForLog (error.message)));
        }));
}

void ProjectFolderLoader::answered (const backend::UserRef& askedFor, std::uint64_t request, const Projects& projects)
{
    // Comparing the user pointer rejects answers for a user who signed out or was replaced in the
    // meantime.
    const bool forUser = backend::isSignedIn (askedFor) && user.get() == askedFor;
    if (! forUser || request < firstValidRequest || request <= lastTaken)
    {
        Logger::getInstance().info ("FileManagerView::loadProjects - dropped a list that no longer applies");
        return;
    }

    lastTaken = request;
    apply (projects);
}

void ProjectFolderLoader::apply (const Projects& projects)
{
    if (onListed)
        onListed (projects);

    auto newSignature = projectlist::signature (projects);
    if (newSignature == signature)
        return;   // the rows, their open states and loaded files stay

    Logger::getInstance().info ("Project list changed, rebuilding project folders");
    signature = std::move (newSignature);

    std::vector<ScopeRows::Project> folders;
    for (const auto& project : projectlist::sorted (projects, preferences.folders.projectSortMode))
        folders.push_back ({ project.id, project.name, project.role, project.usedMB });

    // Cleared before setProjects replaces the rows, since the highlighted row may be one of the
    // old project rows.
    dropHighlight.clear();
    std::vector<ScopeKey> roots;
    for (const auto& entry : rows.setProjects (folders))
    {
        const auto root = ScopeKey::project (entry.id);
        // The open state is looked up by the project's ScopeKey state key, so a folder keeps its
        // saved state across rebuilds.
        entry.folderItem->setOpen (preferences.states.isContainerOpen (root.stateKey()));
        roots.push_back (root);
    }

    Logger::getInstance().info ("FileManagerView::loadProjects - created " + std::to_string (roots.size())
                                + " project folders");

    // By id: each listing finds its project's row again when it lands.
    scopes.reload (roots);
}
} // namespace filemanager
