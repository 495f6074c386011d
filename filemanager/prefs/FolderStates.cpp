/*
 * Tells a rebuild which folder and container rows to open, from the saved sets and flag filled by
 * a save or a file read; clear() returns to the never-saved state.
 */
#include "FolderStates.h"

namespace folderprefs
{
std::optional<std::set<std::string>> FolderStates::foldersToOpen (const std::string& key, std::set<std::string> openNow) const
{
    // Taken from the incoming set before the merge: if nothing was ever saved and nothing is open
    // now, the result is nullopt (every folder), even when key has a saved set.
    const bool keepSome = folderStatesSaved || ! openNow.empty();

    if (const auto saved = savedOpenFolders.find (key); saved != savedOpenFolders.end())
        openNow.insert (saved->second.begin(), saved->second.end());

    if (! keepSome)
        return std::nullopt;
    return openNow;
}

bool FolderStates::isContainerOpen (const std::string& key) const
{
    const auto found = containerOpenStates.find (key);
    return found == containerOpenStates.end() || found->second;
}

void FolderStates::clear()
{
    savedOpenFolders.clear();
    containerOpenStates.clear();
    folderStatesSaved = false;
}
} // namespace folderprefs
