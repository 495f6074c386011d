#include "ProjectFolderLoader.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "ProjectListOrder.h"

namespace filemanager
{
ProjectFolderLoader::ProjectFolderLoader (FilesBackend client, ScopeRows& scopeRows, std::string& listSignature, Hooks pageHooks)
    : backend (std::move (client)), rows (scopeRows), signature (listSignature), hooks (std::move (pageHooks))
{
}

ProjectFolderLoader::~ProjectFolderLoader()
{
    alive->store (false);
}

void ProjectFolderLoader::load (const backend::UserRef& user)
{
    if (! backend::isSignedIn (user))
        return;

    Logger::getInstance().info ("FileManagerView::loadProjects - fetching project list");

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

void ProjectFolderLoader::answered (const backend::UserRef& user, std::uint64_t request, const Projects& projects)
{
    const bool forUser = backend::isSignedIn (user) && hooks.currentUser() == user;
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
    if (hooks.listed)
        hooks.listed (projects);

    auto newSignature = projectlist::signature (projects);
    if (newSignature == signature)
        return;   // the rows, their open states and loaded files stay

    Logger::getInstance().info ("Project list changed, rebuilding project folders");
    signature = std::move (newSignature);

    std::vector<ScopeRows::Project> folders;
    for (const auto& project : projectlist::sorted (projects, hooks.sortMode()))
        folders.push_back ({ project.id, project.name, project.role, project.usedMB });

    hooks.replacingFolders();
    ScopeSet roots;
    for (const auto& entry : rows.setProjects (folders))
    {
        const auto root = ScopeKey::project (entry.id);
        entry.folderItem->setOpen (hooks.isRootOpen (root));
        roots.roots.push_back (root);
    }

    Logger::getInstance().info ("FileManagerView::loadProjects - created " + std::to_string (roots.roots.size())
                                + " project folders");

    // By id: each listing finds its project's row again when it lands.
    hooks.reload (roots);
}
} // namespace filemanager
