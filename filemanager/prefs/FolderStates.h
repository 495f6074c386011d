#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

/** Which folders were open, kept between a save of folder_prefs.txt and the
    next rebuild of a scope's rows. Keys are "personal", "shared" and
    "project:" + the project's id. Message thread only. */
namespace folderprefs
{
struct FolderStates
{
    /** Blob paths of the folder rows that were open, per key. */
    std::map<std::string, std::set<std::string>> savedOpenFolders;

    /** Whether a scope root or project folder row was open, per key. */
    std::map<std::string, bool> containerOpenStates;

    /** States were saved, or read from the file, at least once: from then on
        a rebuild opens only the folders saved or open at that moment. */
    bool folderStatesSaved = false;

    /** The folders a rebuild of the rows under key opens, given those open
        under it now; nothing means every folder. */
    std::optional<std::set<std::string>> foldersToOpen (const std::string& key, std::set<std::string> openNow) const;

    /** The saved open state of the root or project folder, open without one. */
    bool isContainerOpen (const std::string& key) const;

    void clear();
};
} // namespace folderprefs
