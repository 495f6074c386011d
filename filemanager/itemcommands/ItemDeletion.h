#pragma once

#include "AliveFlag.h"
#include "ItemCommandsPage.h"
#include "ItemTarget.h"

#include <memory>

class BackendClient;

namespace itemcommands
{
/** "Delete file..." and "Delete folder...": asks, then has the backend
    delete the item, and reloads the scope here and on every other page.
    Message thread. */
class ItemDeletion
{
public:
    ItemDeletion (ItemCommandsPage& page, std::shared_ptr<BackendClient> backend);
    ~ItemDeletion();

    void confirmDeleteItem (const ItemTarget& item);

    /** The question for item, from the clicked row's own state: a folder
        counts as empty only when its row was seen without child rows. */
    static juce::String questionFor (const ItemTarget& item);

private:
    void deleteItem (const ItemTarget& item);

    ItemCommandsPage& page;
    std::shared_ptr<BackendClient> backend;
    const AliveFlag alive = makeAliveFlag();
};
} // namespace itemcommands
