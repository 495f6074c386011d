#include "SubtreeBuilder.h"

#include <algorithm>
#include <vector>

namespace filemanager::SubtreeBuilder
{
void collectOpenFolderPaths (juce::TreeViewItem* row, std::set<std::string>& paths)
{
    if (row == nullptr)
        return;

    for (int i = 0; i < row->getNumSubItems(); ++i)
    {
        auto* child = row->getSubItem (i);
        if (auto* fileRow = dynamic_cast<FileTreeItem*> (child); fileRow != nullptr && fileRow->isFolder && fileRow->isOpen())
            paths.insert (fileRow->blobPath.toStdString());

        if (child->getNumSubItems() > 0)
            collectOpenFolderPaths (child, paths);
    }
}

void moveRows (FileTreeItem& holder, FileTreeItem& root)
{
    // Taken from the end, where removing from the holder's array moves
    // nothing: a scope of many thousand files at its top level would
    // otherwise shift the array once per row.
    std::vector<juce::TreeViewItem*> taken;
    taken.reserve (static_cast<size_t> (holder.getNumSubItems()));
    for (int i = holder.getNumSubItems(); --i >= 0;)
    {
        taken.push_back (holder.getSubItem (i));
        holder.removeSubItem (i, false);
    }
    std::reverse (taken.begin(), taken.end());

    root.clearSubItems();
    for (auto* row : taken)
        root.addSubItem (row);   // owned by root from here on
}
} // namespace filemanager::SubtreeBuilder
