/*
 * Maps row command ids to handler functions set by installers and calls the matching one on
 * dispatch(). A command with no handler, or an empty one, is reported through the optional report
 * callback, using the name describe() gives.
 */
#include "RowCommandDispatcher.h"

namespace filemanager
{
RowCommandDispatcher::RowCommandDispatcher (std::function<void (const juce::String&)> reportFn)
    : report (std::move (reportFn))
{
}

void RowCommandDispatcher::setHandler (RowCommandId id, Handler handler)
{
    // Setting an id again replaces its handler; an empty handler leaves the id counted as
    // unhandled.
    handlers[id] = std::move (handler);
}

bool RowCommandDispatcher::hasHandler (RowCommandId id) const
{
    const auto it = handlers.find (id);
    return it != handlers.end() && it->second != nullptr;
}

void RowCommandDispatcher::dispatch (const RowCommand& command) const
{
    if (const auto it = handlers.find (command.id); it != handlers.end() && it->second)
    {
        it->second (command);
        return;
    }

    // Example: an unhandled deleteFile reports "Delete file is not available in this build".
    if (report)
        report (describe (command.id) + " is not available in this build");
}

juce::String RowCommandDispatcher::describe (RowCommandId id)
{
    switch (id)
    {
        case RowCommandId::uploadFiles:          return "Upload";
        case RowCommandId::createSubfolder:      return "Create subfolder";
        case RowCommandId::deleteFolder:         return "Delete folder";
        case RowCommandId::deleteFile:           return "Delete file";
        case RowCommandId::download:             return "Download";
        case RowCommandId::renameFolder:         return "Rename";
        case RowCommandId::renameFile:           return "Rename file";
        // Several ids share one label, so the report does not tell read from read-write
        // QuickShare, or single from batch moves.
        case RowCommandId::quickShareRead:
        case RowCommandId::quickShareReadWrite:  return "QuickShare";
        case RowCommandId::cancelQuickShare:     return "Cancel QuickShare";
        case RowCommandId::deleteProject:        return "Delete project";
        case RowCommandId::sortNewest:
        case RowCommandId::sortNameAscending:
        case RowCommandId::sortNameDescending:   return "Sort projects";
        case RowCommandId::moveItem:
        case RowCommandId::batchMoveItems:       return "Move";
        case RowCommandId::copyItem:
        case RowCommandId::batchCopyItems:       return "Copy";
    }
    // Reached only for a value outside the listed enumerators, since every case returns.
    return "This command";
}
} // namespace filemanager
