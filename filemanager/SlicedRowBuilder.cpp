#include "SlicedRowBuilder.h"

#include "SubtreeBuilder.h"

#include <vector>

namespace filemanager
{
/** One root's build: where it stands in the tree, as the stack of the
    folders it is inside, so that a slice can stop after any row and the next
    go on from there. */
struct SlicedRowBuilder::Build
{
    struct Folder
    {
        const ParsedTreeNode* node;
        size_t nextChild;
        FileTreeItem* row;
        juce::int64 totalBytes;
    };

    std::uint64_t seq = 0;
    std::shared_ptr<const ParsedTreeResult> tree;   // the nodes stay while the build reads them
    std::optional<std::set<std::string>> openPaths;
    OnBuilt onBuilt;
    juce::int64 nowMs = 0;
    std::unique_ptr<FileTreeItem> holder;
    std::vector<Folder> folders;
};

SlicedRowBuilder::SlicedRowBuilder (FileRowOwner& rowOwner, std::function<void (FileTreeItem*)> onChanged, Limits sliceLimits)
    : owner (rowOwner), trackChanged (std::move (onChanged)), limits (sliceLimits)
{
}

SlicedRowBuilder::SlicedRowBuilder (FileRowOwner& rowOwner, std::function<void (FileTreeItem*)> onChanged)
    : SlicedRowBuilder (rowOwner, std::move (onChanged), Limits())
{
}

SlicedRowBuilder::~SlicedRowBuilder()
{
    alive->store (false);
}

void SlicedRowBuilder::start (const ScopeKey& root, std::shared_ptr<const ParsedTreeResult> tree,
                              std::optional<std::set<std::string>> openPaths, OnBuilt onBuilt)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto build = std::make_unique<Build>();
    build->seq = nextSeq++;
    build->tree = std::move (tree);
    build->openPaths = std::move (openPaths);
    build->onBuilt = std::move (onBuilt);
    build->nowMs = owner.nowMs();   // one time for every mark of the listing, as when built at once
    build->holder = std::make_unique<FileTreeItem> (juce::String(), true, juce::String(), &owner, 0);
    build->folders.push_back ({ &build->tree->root, 0, build->holder.get(), 0 });

    const auto seq = build->seq;
    builds[root] = std::move (build);   // deletes the rows of the build it replaces
    runSlice (root, seq);
}

void SlicedRowBuilder::cancel (const ScopeKey& root)
{
    builds.erase (root);
}

void SlicedRowBuilder::cancelAll()
{
    builds.clear();
}

bool SlicedRowBuilder::isBuilding (const ScopeKey& root) const
{
    return builds.count (root) > 0;
}

bool SlicedRowBuilder::restart (const ScopeKey& root, std::shared_ptr<const ParsedTreeResult> tree)
{
    const auto it = builds.find (root);
    if (it == builds.end())
        return false;

    auto openPaths = std::move (it->second->openPaths);
    auto onBuilt = std::move (it->second->onBuilt);
    start (root, std::move (tree), std::move (openPaths), std::move (onBuilt));
    return true;
}

void SlicedRowBuilder::runSlice (const ScopeKey& root, std::uint64_t seq)
{
    const auto it = builds.find (root);
    if (it == builds.end() || it->second->seq != seq)
        return;   // cancelled or replaced since this slice was posted

    if (! buildSome (*it->second))
    {
        // Posted behind whatever the host queued meanwhile: its messages run
        // between two slices.
        postIfAlive (alive, [this, root, seq] { runSlice (root, seq); });
        return;
    }

    // Out of the map before the call: onBuilt may start or cancel builds.
    auto done = std::move (it->second);
    builds.erase (it);
    done->onBuilt (*done->holder);
}

bool SlicedRowBuilder::buildSome (Build& build) const
{
    const auto* openPaths = build.openPaths.has_value() ? &*build.openPaths : nullptr;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limits.sliceMs;
    auto& folders = build.folders;

    for (int steps = 1; ! folders.empty(); ++steps)
    {
        auto& folder = folders.back();
        if (folder.nextChild == folder.node->children.size())
        {
            // The folder is complete: its total goes to the folder it lies in.
            folder.row->cachedTotalSize = folder.totalBytes;
            const auto total = folder.totalBytes;
            folders.pop_back();
            if (! folders.empty())
                folders.back().totalBytes += total;
        }
        else
        {
            const auto& child = *folder.node->children[folder.nextChild++];
            auto row = SubtreeBuilder::makeRow (child, &owner, build.nowMs, trackChanged);
            auto* added = row.get();
            folder.row->addSubItem (row.release());   // owned by its parent from here on; no view sees it yet

            if (child.isFolder)
            {
                added->setOpen (SubtreeBuilder::opens (openPaths, child.path));
                folders.push_back ({ &child, 0, added, 0 });   // invalidates folder
            }
            else
            {
                added->cachedTotalSize = added->sizeInBytes;
                folder.totalBytes += added->sizeInBytes;
            }
        }

        // The clock is read every few rows only: a row takes about a microsecond.
        if (steps >= limits.rowsPerSlice || (steps % 32 == 0 && juce::Time::getMillisecondCounterHiRes() >= deadline))
            return folders.empty();
    }
    return true;
}
} // namespace filemanager
