#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "ItemTarget.h"
#include "PagePort.h"
#include "RevokeLinks.h"

#include <memory>


namespace itemcommands
{
/** "Delete file..." and "Delete folder...": asks, then has the backend
    delete the item, and reloads the scope here and on every other page.
    A QuickShare folder loses its links (at it or below it) first: the
    delete waits for their revocation, and a failed revocation stops it.
    Work is done for the user the question was asked for, and for nobody
    once they have signed out. Message thread. */
class ItemDeletion
{
public:
    ItemDeletion (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend);
    ~ItemDeletion();

    /** Without one a QuickShare folder is not deleted. */
    void setRevokeLinks (RevokeLinks revoke) { revokeLinks = std::move (revoke); }

    void confirmDeleteItem (const ItemTarget& item);

    /** The question for item, from the clicked row's own state: a folder
        counts as empty only when its row was seen without child rows. */
    static juce::String questionFor (const ItemTarget& item);

private:
    void revokeThenDelete (const backend::UserRef& user, const ItemTarget& item);
    void deleteItem (const backend::UserRef& user, const ItemTarget& item);
    void failed (const std::string& logged, const juce::String& shown);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    RevokeLinks revokeLinks;
    const AliveFlag alive = makeAliveFlag();
};
} // namespace itemcommands
