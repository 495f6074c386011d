#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace itemcommands
{
/** Why a name typed for a rename (already trimmed) may not be used: the text
    of the "Invalid Name" alert, empty when the name may be sent. Every name
    goes through the one blob path validator, so a name the tree could not
    show or the service would refuse never leaves the page. Any thread. */
juce::String refusalOfNewName (const juce::String& trimmedName);

/** Of the folders with an active QuickShare link, those a rename of
    folderPath takes along: the folder itself and the folders below it (not
    a sibling whose name merely starts the same), in ascending order. */
std::vector<std::string> linkFoldersAtOrBelow (std::vector<std::string> linkFolders, const std::string& folderPath);
} // namespace itemcommands
