#pragma once

#include "FileTreeItem.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace filemanager
{
/** Turns a parsed listing into rows under a root row. Message thread. */
namespace SubtreeBuilder
{
    /** The blob paths of the open folder rows below row, at every depth. */
    void collectOpenFolderPaths (juce::TreeViewItem* row, std::set<std::string>& paths);

    /** Replaces root's rows by those of holder, in their order, and leaves
        holder empty; the rows themselves are moved, not copied. */
    void moveRows (FileTreeItem& holder, FileTreeItem& root);

    inline juce::String textOf (std::string_view utf8)
    {
        return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
    }

    template <typename Node>
    const Node& deref (const Node& node) { return node; }

    template <typename Node>
    const Node& deref (Node* const& node) { return *node; }

    template <typename Node>
    const Node& deref (const std::unique_ptr<Node>& node) { return *node; }

    template <typename Node>
    const Node& deref (const std::shared_ptr<Node>& node) { return *node; }

    /** The row of one parsed folder or file, without its children: marked
        at nowMs and handed to trackChanged when the listing changed it. */
    template <typename Node>
    std::unique_ptr<FileTreeItem> makeRow (const Node& node, FileRowOwner* owner, juce::int64 nowMs,
                                           const std::function<void (FileTreeItem*)>& trackChanged)
    {
        auto row = std::make_unique<FileTreeItem> (textOf (node.name), node.isFolder, textOf (node.path), owner, node.sizeBytes);

        if (node.changeType != FileChangeType::none)
        {
            row->setChangeMark (node.changeType, nowMs);
            if (trackChanged)
                trackChanged (row.get());
        }
        return row;
    }

    /** Whether a folder row opens: every one when openPaths is null. */
    inline bool opens (const std::set<std::string>* openPaths, std::string_view folderPath)
    {
        return openPaths == nullptr || openPaths->count (std::string (folderPath)) > 0;
    }

    /** Adds a row per child of node under parent (folders first built
        inside), marking changed ones at nowMs and handing them to
        trackChanged. A folder opens when openPaths is null or holds its path.
        Each folder row's total size is filled in on the way, so the first
        paint after a listing sums nothing. Returns the children's total. */
    template <typename Node>
    juce::int64 addChildren (FileTreeItem& parent, const Node& node, FileRowOwner* owner, juce::int64 nowMs,
                      const std::set<std::string>* openPaths, const std::function<void (FileTreeItem*)>& trackChanged)
    {
        juce::int64 total = 0;
        for (const auto& childSlot : node.children)
        {
            const auto& child = deref (childSlot);
            auto row = makeRow (child, owner, nowMs, trackChanged);

            // A folder's rows are built before it joins the tree, so the tree
            // view hears of each whole folder once rather than of every row.
            if (child.isFolder)
            {
                row->cachedTotalSize = addChildren (*row, child, owner, nowMs, openPaths, trackChanged);
                row->setOpen (opens (openPaths, std::string_view (child.path)));
            }
            else
            {
                row->cachedTotalSize = row->sizeInBytes;
            }

            total += row->cachedTotalSize;
            parent.addSubItem (row.release());   // owned by its parent from here on
        }
        return total;
    }

    /** Replaces root's rows by the parsed tree. */
    template <typename Node>
    void rebuild (FileTreeItem& root, const Node& tree, FileRowOwner* owner, juce::int64 nowMs,
                  const std::set<std::string>* openPaths, const std::function<void (FileTreeItem*)>& trackChanged)
    {
        root.clearSubItems();
        root.cachedTotalSize = addChildren (root, tree, owner, nowMs, openPaths, trackChanged);
    }
}
} // namespace filemanager
