#include "SubtreeBuilder.h"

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
} // namespace filemanager::SubtreeBuilder
