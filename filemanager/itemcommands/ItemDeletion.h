#pragma once

#include "AliveFlag.h"
#include "FilesBackend.h"
#include "ItemTarget.h"
#include "PagePort.h"

#include <memory>


namespace itemcommands
{
/** "Delete file..." and "Delete folder...": asks, then has the backend
    delete the item, and reloads the scope here and on every other page.
    Message thread. */
class ItemDeletion
{
public:
    ItemDeletion (filemanager::PagePort& page, std::shared_ptr<BackendClient> backend);
    ~ItemDeletion();

    void confirmDeleteItem (const ItemTarget& item);

    /** The question for item, from the clicked row's own state: a folder
        counts as empty only when its row was seen without child rows. */
    static juce::String questionFor (const ItemTarget& item);

private:
    void deleteItem (const ItemTarget& item);

    filemanager::PagePort& page;
    filemanager::FilesBackend backend;
    const AliveFlag alive = makeAliveFlag();
};
} // namespace itemcommands
