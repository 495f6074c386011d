/*
 * Tracks one highlighted row by raw pointer, setting and clearing its isDropHighlighted flag and
 * repainting it as the highlight moves.
 */
#include "DropHighlight.h"

#include "FileTreeItem.h"

#include <utility>

namespace filemanager
{
void DropHighlight::set (FileTreeItem* newRow)
{
    if (newRow == row)
        return;

    clear();
    row = newRow;

    if (row != nullptr && ! row->isDropHighlighted)
    {
        row->isDropHighlighted = true;
        row->repaintItem();
    }
}

void DropHighlight::clear()
{
    auto* old = std::exchange (row, nullptr);
    if (old != nullptr && old->isDropHighlighted)
    {
        old->isDropHighlighted = false;
        old->repaintItem();
    }
}

void DropHighlight::clearIfUnder (FileTreeItem* root)
{
    // Walks up from the highlighted row through its parents; reaching root means the row lies at
    // or below it, so the highlight goes.
    for (juce::TreeViewItem* item = row; item != nullptr; item = item->getParentItem())
        if (item == root)
            return clear();
}
} // namespace filemanager
