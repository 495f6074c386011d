#pragma once

#include "ScopeKey.h"

#include <juce_core/juce_core.h>

namespace filemanager
{
/** The commands a row hands to its page: the menu's ids as the menu gives
    them, then the answers of the "Move or Copy?" question after a drop. */
enum class RowCommandId : int
{
    uploadFiles = 1,
    createSubfolder = 2,
    deleteFolder = 3,
    deleteFile = 4,
    download = 5,
    renameFolder = 6,
    renameFile = 7,
    quickShareRead = 10,
    quickShareReadWrite = 11,
    cancelQuickShare = 12,
    deleteProject = 13,
    sortNewest = 20,
    sortNameAscending = 21,
    sortNameDescending = 22,

    moveItem = 100,
    copyItem = 101,
    batchMoveItems = 102,
    batchCopyItems = 103
};

/** Whether id is one of the commands above. */
bool isRowCommandId (int id) noexcept;

/** What a command needs of its row, copied when the menu was built or the
    drop arrived: the row itself may be gone by the time the command runs. */
struct RowCommand
{
    RowCommandId id = RowCommandId::download;

    // The row of a menu command; for a single drop, the dropped item.
    juce::String blobPath;
    bool isFolder = false;
    juce::String name;
    ScopeKey scope;                  // the row's; for a drop, where the dropped items come from
    bool isScopeRoot = false;
    int childRows = -1;              // a folder row's child rows when the command was made; -1 unknown

    // Drops only.
    juce::var items;                 // the description's "items" (batch commands)
    juce::String destinationFolder;
    ScopeKey destinationScope;
};
} // namespace filemanager
