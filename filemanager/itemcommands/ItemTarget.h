#pragma once

#include "DisplayText.h"
#include "ScopeKey.h"

#include <juce_core/juce_core.h>

namespace itemcommands
{
/** The row a command works on, copied when the menu was built: the row
    itself may be gone by the time the command runs. */
struct ItemTarget
{
    juce::String blobPath;   ///< relative to the scope's prefix; empty for a project folder row
    bool isFolder = false;
    juce::String name;       ///< the file or folder name, or the project's name
    ScopeKey scope;

    /** The child rows the clicked folder row had; -1 when not known. */
    int childRows = -1;

    bool isProjectFolder() const { return scope.isProject() && blobPath.isEmpty(); }

    /** The name as a dialog or the status line shows it: a name from the
        server or a caller may hold characters that reorder or hide the text
        around it. Compare and send name itself. */
    juce::String shownName() const { return listing::cleanForDisplay (name); }
};
} // namespace itemcommands
