#pragma once

#include "FolderPrefsText.h"
#include "FolderStates.h"
#include "ScopeRows.h"

#include <juce_core/juce_core.h>

/** The Files page's folder_prefs.txt: the folders of its file dialogs, the
    project order and which folders were open. Reads the file once when the
    page is built and writes what the rows show at each save; between the two
    the page's folders and project order (folders) and the saved folder
    states live here, where the file dialogs, the project list and every
    rebuild of a scope's rows consult them.

    Owned by the page; message thread only. */
class FolderPreferences
{
public:
    /** prefsFile: folder_prefs.txt; a default juce::File keeps nothing. */
    explicit FolderPreferences (juce::File prefsFile);

    /** What the page keeps of itself in the file. */
    struct PageFolders
    {
        juce::File lastUploadDirectory, lastDownloadDirectory;
        int projectSortMode = 0;
    };

    /** Reads the file: the folders that still exist replace those of folders,
        and the sort mode and the folder states are taken. A missing or blank
        file changes nothing. */
    void load (PageFolders& folders);

    /** Takes the open folders and roots from the rows as the saved states and
        writes them with folders. A root whose rows came from no listing
        (loading, failed, never listed) keeps the states saved for it, and so
        does every project until the project list has come. False when the
        file could not be written (logged); the states in memory are the new
        ones all the same. */
    bool save (const filemanager::ScopeRows& rows, const PageFolders& folders);

    /** The same with the page's own folders. */
    void load() { load (folders); }
    bool save (const filemanager::ScopeRows& rows) { return save (rows, folders); }

    /** The page's folders and project order, as loaded and as changed since. */
    PageFolders folders;
    folderprefs::FolderStates states;

private:
    /** Whether rows of a listing stand under root, not only a placeholder. */
    static bool holdsListedRows (const FileTreeItem* root);

    /** Copies the saved states of every project into snapshot. */
    void keepSavedProjectStates (folderprefs::Snapshot& snapshot) const;

    const juce::File prefsFile;

    JUCE_DECLARE_NON_COPYABLE (FolderPreferences)
};
