#include "ItemDeletion.h"

#include "BackendClient.h"
#include "LogRedaction.h"
#include "Logger.h"

namespace itemcommands
{
ItemDeletion::ItemDeletion (filemanager::PagePort& p, std::shared_ptr<BackendClient> client)
    : page (p), backend (std::move (client))
{
}

ItemDeletion::~ItemDeletion()
{
    alive->store (false);
}

juce::String ItemDeletion::questionFor (const ItemTarget& item)
{
    if (! item.isFolder)
        return "Are you sure you want to delete file '" + item.shownName() + "'?";

    if (item.childRows == 0)
        return "Are you sure you want to delete empty folder '" + item.shownName() + "'?";

    // Child rows, or nothing known of them: never call a folder empty that may hold files.
    return "Folder '" + item.shownName() + "' is not empty.\n\nDelete folder and all its contents?";
}

void ItemDeletion::confirmDeleteItem (const ItemTarget& item)
{
    page.getDialogs().askChoice (ui::DialogService::Icon::question, "Confirm Delete", questionFor (item),
                                 { { "Delete", 1 }, { "Cancel", 0 } },
                                 ifAlive (alive, [this, item] (int result)
                                 {
                                     if (result == 1)
                                         deleteItem (item);
                                 }));
}

void ItemDeletion::deleteItem (const ItemTarget& item)
{
    page.setStatusText ("Deleting " + item.shownName() + "...");

    backend.deleteItem (page.getUser(), item.scope, item.blobPath.toStdString(), item.isFolder,
        ifAlive (alive, [this, item] (const BackendClient::FileOperationResponse& response)
        {
            // An answer without figures leaves the shown quota as it is.
            if (response.quota)
                page.setStorageQuota (response.quota->total, response.quota->used);
            page.reload (ScopeSet::of (item.scope));
            page.broadcastScopeChanged (ScopeSet::of (item.scope));
            page.setStatusText ("Deleted: " + item.shownName());
        }),
        ifAlive (alive, [this] (const BackendClient::ErrorResponse& error)
        {
            Logger::getInstance().error ("Delete failed: " + redactForLog (capForLog (error.message)));
            page.setStatusText ("Delete failed");
            page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Delete Failed",
                                           "An error occurred while deleting. Please try again.");
        }));
}
} // namespace itemcommands
