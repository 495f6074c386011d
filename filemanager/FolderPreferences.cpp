#include "FolderPreferences.h"

#include "FolderPrefsFile.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "SubtreeBuilder.h"

FolderPreferences::FolderPreferences (juce::File file)
    : prefsFile (std::move (file))
{
}

void FolderPreferences::load (PageFolders& folders)
{
    if (prefsFile == juce::File())
        return;

    const auto loaded = folderprefs::load (prefsFile);
    if (! loaded.has_value())
        return;

    if (loaded->uploadFolder.has_value())
        folders.lastUploadDirectory = *loaded->uploadFolder;
    if (loaded->downloadFolder.has_value())
        folders.lastDownloadDirectory = *loaded->downloadFolder;

    folders.projectSortMode = loaded->parsed.projectSortMode;
    states.folderStatesSaved = loaded->parsed.folderStatesSaved;
    states.savedOpenFolders = loaded->parsed.savedOpenFolders;
    states.containerOpenStates = loaded->parsed.containerOpenStates;

    Logger::getInstance().info ("Loaded folder preferences: Upload: "
                                + capForLog (folders.lastUploadDirectory.getFullPathName().toStdString())
                                + ", Download: " + capForLog (folders.lastDownloadDirectory.getFullPathName().toStdString()));
}

bool FolderPreferences::save (const filemanager::ScopeRows& rows, const PageFolders& folders)
{
    folderprefs::Snapshot snapshot;
    snapshot.uploadFolder = folders.lastUploadDirectory.getFullPathName().toStdString();
    snapshot.downloadFolder = folders.lastDownloadDirectory.getFullPathName().toStdString();
    snapshot.projectSortMode = folders.projectSortMode;

    // The open folders under a root whose rows came from a listing. A root
    // not listed (still loading, failed while offline, never signed in)
    // says nothing of what the user had open there: what was saved for it
    // stays.
    const auto collect = [this, &snapshot] (const std::string& key, FileTreeItem* row)
    {
        if (holdsListedRows (row))
            filemanager::SubtreeBuilder::collectOpenFolderPaths (row, snapshot.openFolders[key]);
        else if (const auto saved = states.savedOpenFolders.find (key); saved != states.savedOpenFolders.end())
            snapshot.openFolders[key] = saved->second;
    };
    collect (ScopeKey::personal().stateKey(), rows.personalRootItem);
    collect (ScopeKey::shared().stateKey(), rows.sharedRootItem);
    for (const auto& entry : rows.getProjects())
        collect (ScopeKey::project (entry.id).stateKey(), entry.folderItem);

    // A scope root's open state likewise: a failed listing opens its root to
    // show the retry row, which is no choice of the user's.
    const auto rootOpen = [this, &snapshot] (const std::string& key, FileTreeItem* root)
    {
        if (root == nullptr)
            return;
        const auto saved = states.containerOpenStates.find (key);
        const bool useRow = holdsListedRows (root) || saved == states.containerOpenStates.end();
        snapshot.containerOpen.emplace_back (key, useRow ? root->isOpen() : saved->second);
    };
    rootOpen (ScopeKey::personal().stateKey(), rows.personalRootItem);
    rootOpen (ScopeKey::shared().stateKey(), rows.sharedRootItem);
    for (const auto& entry : rows.getProjects())
        if (entry.folderItem != nullptr)
            snapshot.containerOpen.emplace_back (ScopeKey::project (entry.id).stateKey(), entry.folderItem->isOpen());

    // Before the project list has come (or while it holds none) every
    // project's saved states stay; once it has come, a project missing from
    // it is gone, and its states with it.
    if (rows.getProjects().empty())
        keepSavedProjectStates (snapshot);

    states.containerOpenStates.clear();
    for (const auto& [key, open] : snapshot.containerOpen)
        states.containerOpenStates[key] = open;
    states.savedOpenFolders = snapshot.openFolders;
    states.folderStatesSaved = true;

    if (prefsFile == juce::File())
        return false;

    return folderprefs::save (prefsFile, std::move (snapshot));
}

bool FolderPreferences::holdsListedRows (const FileTreeItem* root)
{
    // Placeholders (loading, empty, retry) have no blob path; every row of a
    // listing has one.
    if (root == nullptr)
        return false;
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (const auto* row = dynamic_cast<const FileTreeItem*> (root->getSubItem (i)); row != nullptr && row->blobPath.isNotEmpty())
            return true;
    return false;
}

void FolderPreferences::keepSavedProjectStates (folderprefs::Snapshot& snapshot) const
{
    const auto isProjectKey = [] (const std::string& key) { return key.rfind ("project:", 0) == 0; };

    for (const auto& [key, paths] : states.savedOpenFolders)
        if (isProjectKey (key))
            snapshot.openFolders[key] = paths;
    for (const auto& [key, open] : states.containerOpenStates)
        if (isProjectKey (key))
            snapshot.containerOpen.emplace_back (key, open);
}
