/*
 * Deletes one item after a question. confirmDeleteItem asks, revokeThenDelete first revokes the
 * QuickShare links of a folder in the shared scope, deleteItem calls the backend, and failed logs
 * the error and shows it. The user is captured when the question is asked and checked again with
 * isSignedInAs before every later step. Every answer is wrapped with the alive flag, which the
 * destructor clears.
 */
#include "ItemDeletion.h"

#include "BackendClient.h"
#include "DisplayText.h"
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
    // Callbacks wrapped with ifAlive or postIfAlive check this shared flag, so an answer that
    // arrives after destruction touches neither page nor backend.
    alive->store (false);
}

juce::String ItemDeletion::questionFor (const ItemTarget& item)
{
    if (! item.isFolder)
        return "Are you sure you want to delete file '" + item.shownName() + "'?";

    // Only a known count of 0 gets the "empty" wording; childRows of -1 (not known) falls through
    // to the not-empty question.
    if (item.childRows == 0)
        return "Are you sure you want to delete empty folder '" + item.shownName() + "'?";

    // Child rows, or nothing known of them: never call a folder empty that may hold files.
    return "Folder '" + item.shownName() + "' is not empty.\n\nDelete folder and all its contents?";
}

void ItemDeletion::confirmDeleteItem (const ItemTarget& item)
{
    // Answered after its user signed out, the question deletes nothing.
    const auto user = page.getUser();
    // Delete answers 1 and Cancel 0; any other result, or a user change in between, deletes
    // nothing.
    page.getDialogs().askChoice (ui::DialogService::Icon::question, "Confirm Delete", questionFor (item),
                                 { { "Delete", 1 }, { "Cancel", 0 } },
                                 ifAlive (alive, [this, user, item] (int result)
                                 {
                                     if (result == 1 && page.isSignedInAs (user))
                                         revokeThenDelete (user, item);
                                 }));
}

void ItemDeletion::revokeThenDelete (const backend::UserRef& user, const ItemTarget& item)
{
    // Set before the branches, so both the direct delete and the one that waits for revocation
    // show it.
    page.setStatusText ("Deleting " + item.shownName() + "...");

    // Links are made on folders of the QuickShare area only.
    if (! item.isFolder || ! item.scope.isShared())
        return deleteItem (user, item);

    // Without a revocation hook, a shared folder is not deleted at all; the delete does not go
    // ahead with its links left in place.
    if (! revokeLinks)
        return failed ("no way to cancel the folder's QuickShare links", "The folder's QuickShare link could not be cancelled, so nothing was deleted.");

    // The answer is posted back through postIfAlive with its own copy of alive; the trailing {}
    // passes no check to run before the revocation.
    revokeLinks (user, item.blobPath.toStdString(), [alive = alive, this, user, item] (bool ok, const std::string& error)
    {
        postIfAlive (alive, [this, user, item, ok, error]
        {
            // The links may have gone for a user who has since signed out; the delete is then
            // dropped.
            if (! page.isSignedInAs (user))
                return;   // signed out while the links went: nothing is deleted for them
            if (ok)
                return deleteItem (user, item);
            failed (error, "The folder's QuickShare link could not be cancelled, so nothing was deleted: "
                               + listing::displayTextOf (error));
        });
    }, {});
}

void ItemDeletion::deleteItem (const backend::UserRef& user, const ItemTarget& item)
{
    backend.deleteItem (user, item.scope, item.blobPath.toStdString(), item.isFolder,
        ifAlive (alive, [this, item] (const BackendClient::FileOperationResponse& response)
        {
            // An answer without figures leaves the shown quota as it is.
            if (response.quota)
                page.setStorageQuota (response.quota->total, response.quota->used);
            // The scope is reloaded here and then broadcast, so this page and every other open
            // Files page list it again.
            page.reload (ScopeSet::of (item.scope));
            page.broadcastScopeChanged (ScopeSet::of (item.scope));
            page.setStatusText ("Deleted: " + item.shownName());
        }),
        ifAlive (alive, [this] (const BackendClient::ErrorResponse& error)
        {
            failed (error.message, "An error occurred while deleting. Please try again.");
        }));
}

// Only the logged text is capped and redacted; shown is put in the warning as the caller built it.
void ItemDeletion::failed (const std::string& logged, const juce::String& shown)
{
    Logger::getInstance().error ("Delete failed: " + redactForLog (capForLog (logged)));
    page.setStatusText ("Delete failed");
    page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Delete Failed", shown);
}
} // namespace itemcommands
