/*
 * Implements the port calls that need more than one step, over parts handed in at construction.
 * Reloads are split between the scope loader and the project list, project roles and renames go
 * through the rows, and the download folder is stored through the folder preferences. It holds
 * only references, so each part must outlive it.
 */
#include "PagePortAdapter.h"

#include "ProjectFolderLoader.h"
#include "QuickShareLinks.h"
#include "ScopeLoader.h"

namespace filemanager
{
PagePortAdapter::PagePortAdapter (const PageUser& pageUser, StatusLine& statusLine, StorageQuota& storageQuota,
                                  ui::DialogService& dialogService, std::function<juce::int64()> pageClock,
                                  ScopeRows& scopeRows, FolderPreferences& folderPreferences, ScopeLoader& scopeLoader,
                                  ProjectFolderLoader& projectFolders, Broadcast toOtherPages)
    : user (pageUser), status (statusLine), quota (storageQuota), dialogs (dialogService), clock (std::move (pageClock)),
      rows (scopeRows), preferences (folderPreferences), scopes (scopeLoader), projects (projectFolders),
      broadcast (std::move (toOtherPages))
{
}

void PagePortAdapter::reload (const ScopeSet& changed)
{
    // A set can ask for both kinds of reload. Roots are reloaded by the scope loader and the
    // project list by the project loader, so a set with no roots and projectList false does
    // nothing.
    if (! changed.roots.empty())
        scopes.reload (changed.roots);
    if (changed.projectList)
        projects.load();
}

backend::ProjectRole PagePortAdapter::getProjectRole (const std::string& projectId) const
{
    const auto* entry = rows.findProject (projectId);
    // A project that is not in the rows gets the role unknown.
    return entry != nullptr ? entry->role : backend::ProjectRole::unknown;
}

void PagePortAdapter::projectRenamed (const std::string& projectId, const juce::String& newName)
{
    if (auto* entry = rows.findProject (projectId))
        entry->name = newName.toStdString();
    projects.load();   // the new list rebuilds the folder rows with the new name
}

std::vector<std::string> PagePortAdapter::activeQuickShareFolders() const
{
    // Until useLinks has been called this returns an empty list.
    return quickShares != nullptr ? quickShares->activeFolders() : std::vector<std::string> {};
}

void PagePortAdapter::downloadFolderChosen (const juce::File& folder)
{
    preferences.folders.lastDownloadDirectory = folder;
    // The new folder stays in memory even if writing the file fails.
    preferences.save (rows);
}
} // namespace filemanager
