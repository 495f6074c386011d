/*
 * Builds the page's command objects in member order and joins the shared poll to the scope loader
 * and the tree through five callbacks. installHandlers maps each RowCommandId to one command
 * object's method, turning the command's fields into that method's arguments. addStepsTo registers
 * the poll's timed steps, and forgetUser stops the work that belongs to one user. The destructor
 * clears the loader's pointer to the poll, so the loader does not keep a pointer to a poll that no
 * longer exists.
 */
#include "PageCommands.h"

#include "PageSchedule.h"
#include "RowCommandDispatcher.h"
#include "ScopeLoader.h"

namespace filemanager
{
// moveCopy and quickShareCreation are given quickShares, which is declared before them and so is
// built first. The sharedPoll callbacks likewise use quickShares only after it exists. An empty
// clipboard falls back to the system clipboard.
PageCommands::PageCommands (PagePort& port, const PageServices& services, structure::QuickShareCreation::Clipboard clipboard,
                            dragdrop::DropGate dropGate, ScopeLoader& scopeLoader, juce::Component& tree)
    : scopes (scopeLoader),
      quickShares (port, services.backend),
      folderCreation (port, services.grants),
      moveCopy (port, services.backend, &quickShares),
      quickShareCreation (port, services.backend, quickShares,
                          clipboard ? std::move (clipboard) : structure::QuickShareCreation::systemClipboard()),
      projectCommands (port, services.backend),
      sharedPoll ({ [&scopeLoader] { return scopeLoader.checkShared(); },
                    [this] (std::function<void()> answered) { quickShares.refreshQuickShares (std::move (answered)); },
                    [this] { return quickShares.getNumActive(); },
                    [&tree] { tree.repaint(); },
                    [page = &port] { return page->nowMs(); } }),
      itemCommands (port, services.backend, services.grants),
      uploadPipeline (port, std::move (dropGate), services.grants, services.usage)
{
    // Clearing this in the destructor pairs with setting it here.
    scopes.reportSharedListingsTo (&sharedPoll);
    quickShares.onLinksChanged = [&tree] { tree.repaint(); };
    // One check built from the grants is given to both move/copy and rename, so both consult the
    // same rule for targets.
    const auto targetCheck = structure::moveTargetCheckThrough (services.grants);
    moveCopy.setTargetCheck (targetCheck);
    itemCommands.rename.setTargetCheck (targetCheck);

    // A shared folder's links are revoked before it is renamed or deleted.
    itemCommands.setRevokeLinks ([this] (const backend::UserRef& user, const std::string& folderPath,
                                         std::function<void (bool, const std::string&)> done,
                                         itemcommands::BeforeRevoking beforeRevoking)
    {
        // The item commands supply the user, the folder and the callbacks, and the links under
        // that folder are revoked before the rename or delete goes ahead.
        quickShares.revokeUnder (user, folderPath, std::move (done), std::move (beforeRevoking));
    });
    itemCommands.setRefreshQuickShares ([this] { quickShares.refreshQuickShares(); });
}

PageCommands::~PageCommands()
{
    scopes.reportSharedListingsTo (nullptr);
}

void PageCommands::installHandlers (RowCommandDispatcher& dispatcher)
{
    using Id = RowCommandId;
    // Turns a row command into the item commands' target, carrying its child rows with it.
    const auto itemOf = [] (const RowCommand& c)
    {
        return itemcommands::ItemTarget { c.blobPath, c.isFolder, c.name, c.scope, c.childRows };
    };

    for (const auto id : { Id::deleteFile, Id::deleteFolder })
        dispatcher.setHandler (id, [this, itemOf] (const RowCommand& c) { itemCommands.deletion.confirmDeleteItem (itemOf (c)); });
    for (const auto id : { Id::renameFile, Id::renameFolder })
        dispatcher.setHandler (id, [this, itemOf] (const RowCommand& c) { itemCommands.rename.showRenameDialog (itemOf (c)); });
    dispatcher.setHandler (Id::download, [this, itemOf] (const RowCommand& c)
    {
        auto item = itemOf (c);
        // A download is always started as a file download, even when the row is a folder.
        item.isFolder = false;
        itemCommands.download.showDownloadDialog (item);
    });

    dispatcher.setHandler (Id::createSubfolder, [this] (const RowCommand& c)
    {
        folderCreation.showCreateSubfolderDialog (c.blobPath, c.scope);
    });
    dispatcher.setHandler (Id::moveItem, [this] (const RowCommand& c)
    {
        moveCopy.moveItem (c.blobPath, c.isFolder, c.destinationFolder, c.scope, c.destinationScope);
    });
    dispatcher.setHandler (Id::copyItem, [this] (const RowCommand& c)
    {
        moveCopy.copyItem (c.blobPath, c.isFolder, c.destinationFolder, c.scope, c.destinationScope);
    });
    dispatcher.setHandler (Id::batchMoveItems, [this] (const RowCommand& c)
    {
        moveCopy.batchMoveItems (c.items, c.destinationFolder, c.scope, c.destinationScope);
    });
    dispatcher.setHandler (Id::batchCopyItems, [this] (const RowCommand& c)
    {
        moveCopy.batchCopyItems (c.items, c.destinationFolder, c.scope, c.destinationScope);
    });
    dispatcher.setHandler (Id::quickShareRead, [this] (const RowCommand& c)
    {
        // isScopeRoot is passed along, so the dialog can tell a whole scope's root from a folder
        // inside it.
        quickShareCreation.showQuickShareDialog (c.blobPath, c.name, "read", c.isScopeRoot);
    });
    dispatcher.setHandler (Id::quickShareReadWrite, [this] (const RowCommand& c)
    {
        quickShareCreation.showQuickShareDialog (c.blobPath, c.name, "readwrite", c.isScopeRoot);
    });
    dispatcher.setHandler (Id::cancelQuickShare, [this] (const RowCommand& c)
    {
        quickShares.confirmCancelQuickShare (c.blobPath, c.name);
    });
    dispatcher.setHandler (Id::deleteProject, [this] (const RowCommand& c)
    {
        projectCommands.confirmDeleteProject (c.scope.projectId, c.name);
    });
}

void PageCommands::addStepsTo (PageSchedule& schedule)
{
    // Each step is given the current time in milliseconds and decides for itself whether it is
    // due.
    schedule.add ("first link refresh", [this] (juce::int64 now) { sharedPoll.firstRefreshStep (now); });
    schedule.add ("link poll", [this] (juce::int64 now) { sharedPoll.pollStep (now); });
}

void PageCommands::forgetUser()
{
    // Uploads and downloads are cancelled first, then the links are cleared and the poll's timers
    // reset, so nothing of the old user is left to run.
    uploadPipeline.cancelAll();
    itemCommands.download.cancelAll();
    quickShares.clear();
    sharedPoll.reset();
}
} // namespace filemanager
