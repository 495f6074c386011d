/*
 * Builds the page's structure-command objects over this adapter and routes row commands to them.
 * The constructor hands each object *this as its StructurePage, so every status, progress, listing
 * and dialog call they make passes through the one-line forwarders below to the owning
 * FileManagerView. installHandlers() registers one lambda per structure command id on the
 * dispatcher, and each lambda captures this, so those handlers hold only while this object lives.
 */
#include "PageStructure.h"

#include "FileManagerView.h"
#include "RowCommandDispatcher.h"

namespace filemanager
{
// Members are built in their declared order, so quickShares exists before moveCopy and
// quickShareCreation receive it. An empty clipboard function falls back to the system clipboard.
PageStructure::PageStructure (FileManagerView& owner, std::shared_ptr<BackendClient> backend,
                              std::shared_ptr<SasTokenManager> grants,
                              structure::QuickShareCreation::Clipboard clipboard)
    : page (owner),
      quickShares (*this, backend),
      folderCreation (*this, std::move (grants)),
      moveCopy (*this, backend, &quickShares),
      quickShareCreation (*this, backend, quickShares,
                          clipboard ? std::move (clipboard) : structure::QuickShareCreation::systemClipboard()),
      projectCommands (*this, backend),
      sharedPoll ({ [this] { page.checkSharedFolderForChanges(); },
                    [this] { quickShares.refreshQuickShares(); },
                    [this] { return quickShares.getNumActive(); },
                    [this] { repaintTree(); } })
{
}

// Each id maps to one call on its object; ids not set here are left untouched on the dispatcher.
void PageStructure::installHandlers (RowCommandDispatcher& dispatcher)
{
    dispatcher.setHandler (RowCommandId::createSubfolder, [this] (const RowCommand& c)
    {
        folderCreation.showCreateSubfolderDialog (c.blobPath, c.scope, c.projectId);
    });
    dispatcher.setHandler (RowCommandId::moveItem, [this] (const RowCommand& c)
    {
        moveCopy.moveItem (c.blobPath, c.isFolder, c.destinationFolder, c.sourceScope, c.destinationScope, c.projectId);
    });
    dispatcher.setHandler (RowCommandId::copyItem, [this] (const RowCommand& c)
    {
        moveCopy.copyItem (c.blobPath, c.isFolder, c.destinationFolder, c.sourceScope, c.destinationScope, c.projectId);
    });
    dispatcher.setHandler (RowCommandId::batchMoveItems, [this] (const RowCommand& c)
    {
        moveCopy.batchMoveItems (c.items, c.destinationFolder, c.sourceScope, c.destinationScope, c.projectId);
    });
    dispatcher.setHandler (RowCommandId::batchCopyItems, [this] (const RowCommand& c)
    {
        moveCopy.batchCopyItems (c.items, c.destinationFolder, c.sourceScope, c.destinationScope, c.projectId);
    });
    dispatcher.setHandler (RowCommandId::quickShareRead, [this] (const RowCommand& c)
    {
        // Passes "read" as the access level; the read-write handler below differs only in this
        // string.
        quickShareCreation.showQuickShareDialog (c.blobPath, c.name, "read", c.isScopeRoot);
    });
    dispatcher.setHandler (RowCommandId::quickShareReadWrite, [this] (const RowCommand& c)
    {
        quickShareCreation.showQuickShareDialog (c.blobPath, c.name, "readwrite", c.isScopeRoot);
    });
    dispatcher.setHandler (RowCommandId::cancelQuickShare, [this] (const RowCommand& c)
    {
        quickShares.confirmCancelQuickShare (c.blobPath, c.name);
    });
    dispatcher.setHandler (RowCommandId::deleteProject, [this] (const RowCommand& c)
    {
        projectCommands.confirmDeleteProject (c.projectId, c.name);
    });
}

//==============================================================================
structure::StructurePage::Credentials PageStructure::getCredentials() const
{
    // Read at call time, so a command always gets the page's current provider and token rather
    // than ones taken at construction.
    return { page.provider, page.accessToken };
}

void PageStructure::setStatusText (const juce::String& text) { page.setStatusText (text); }
// Writes the label directly with no change notification, unlike setStatusText, which goes through
// the page's own setter.
void PageStructure::setLabelText (const juce::String& text) { page.statusLabel.setText (text, juce::dontSendNotification); }
void PageStructure::setProgress (double value) { page.setProgress (value); }
void PageStructure::hideProgress() { page.hideProgress(); }
void PageStructure::setStorageQuota (double limitMB, double usedMB) { page.setStorageQuota (limitMB, usedMB); }
void PageStructure::populateFileTreeFromAzure (const juce::String& scope) { page.populateFileTreeFromAzure (scope); }
void PageStructure::populateProjectFiles (const std::string& projectId) { page.populateProjectFiles (projectId); }
void PageStructure::loadProjects() { page.loadProjects(); }
// Also serves as the shared poll's repaint callback given in the constructor.
void PageStructure::repaintTree() { page.fileTree.repaint(); }
ui::DialogService& PageStructure::getDialogs() { return page.getDialogs(); }
juce::int64 PageStructure::nowMs() const { return page.nowMs(); }

void PageStructure::broadcastScopeChanged (const std::string& scope, const std::string& projectId)
{
    // Hands the page itself to the static broadcast along with the scope and project.
    FileManagerView::broadcastScopeChanged (scope, projectId, &page);
}
} // namespace filemanager
