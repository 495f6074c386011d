/*
 * Pure checks behind a rename: whether a typed name may be sent, and which folders with live links
 * a folder rename takes along.
 */
#include "NewNameRules.h"

#include "BlobPathRules.h"

#include <algorithm>

namespace itemcommands
{
juce::String refusalOfNewName (const juce::String& trimmedName)
{
    if (trimmedName.isEmpty())
        return "Name cannot be empty.";

    // Refused before the shared validator so the alert names these characters; contains ("..")
    // matches anywhere, so "a..b" is refused too.
    if (trimmedName.containsChar ('/') || trimmedName.containsChar ('\\') || trimmedName.contains (".."))
        return "Name cannot contain '/', '\\', or '..' characters.";

    if (const auto reason = listing::pathrules::refusalOfName (trimmedName.toStdString()))
        return "This name cannot be used (" + juce::String (reason) + ").";

    return {};
}

std::vector<std::string> linkFoldersAtOrBelow (std::vector<std::string> linkFolders, const std::string& folderPath)
{
    // The trailing slash keeps siblings out: for "docs", "docs" and "docs/x" stay, while "docs2"
    // goes.
    const auto below = folderPath + "/";
    linkFolders.erase (std::remove_if (linkFolders.begin(), linkFolders.end(), [&] (const std::string& folder)
    {
        return ! (folder == folderPath || folder.compare (0, below.size(), below) == 0);
    }), linkFolders.end());

    // Sorted first so that unique drops every duplicate, not only ones that happen to sit next to
    // each other.
    std::sort (linkFolders.begin(), linkFolders.end());
    linkFolders.erase (std::unique (linkFolders.begin(), linkFolders.end()), linkFolders.end());
    return linkFolders;
}
} // namespace itemcommands
