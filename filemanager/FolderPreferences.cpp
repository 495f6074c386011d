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

    // A root or project folder without rows (not listed yet) contributes no
    // key, so what was saved for it before is forgotten.
    const auto collect = [&snapshot] (const std::string& key, FileTreeItem* row)
    {
        if (row != nullptr && row->getNumSubItems() > 0)
            filemanager::SubtreeBuilder::collectOpenFolderPaths (row, snapshot.openFolders[key]);
    };
    collect (ScopeKey::personal().stateKey(), rows.personalRootItem);
    collect (ScopeKey::shared().stateKey(), rows.sharedRootItem);
    for (const auto& entry : rows.getProjects())
        collect (ScopeKey::project (entry.id).stateKey(), entry.folderItem);

    if (rows.personalRootItem != nullptr)
        snapshot.containerOpen.emplace_back (ScopeKey::personal().stateKey(), rows.personalRootItem->isOpen());
    if (rows.sharedRootItem != nullptr)
        snapshot.containerOpen.emplace_back (ScopeKey::shared().stateKey(), rows.sharedRootItem->isOpen());
    for (const auto& entry : rows.getProjects())
        if (entry.folderItem != nullptr)
            snapshot.containerOpen.emplace_back (ScopeKey::project (entry.id).stateKey(), entry.folderItem->isOpen());

    states.containerOpenStates.clear();
    for (const auto& [key, open] : snapshot.containerOpen)
        states.containerOpenStates[key] = open;
    states.savedOpenFolders = snapshot.openFolders;
    states.folderStatesSaved = true;

    if (prefsFile == juce::File())
        return false;

    return folderprefs::save (prefsFile, std::move (snapshot));
}
