#pragma once

#include "AliveFlag.h"
#include "FileTreeItem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace filemanager
{
/** Builds the rows of a scope root from its parsed tree a slice at a time,
    so that a listing of a hundred thousand blobs never holds the host's
    message thread for longer than one slice.

    The rows are built under a holder row that no tree view shows, and join
    the tree only once the last one is built, in one step: the tree view's
    layout walks every open row, so rows handed over in batches would cost a
    layout each, longer with every batch. Until then the root keeps what it
    shows (its loading row).

    One build per root: a new start() for the root, cancel() or cancelAll()
    drops the build under way, deletes its rows and never calls its onBuilt.
    The first slice runs inside start(), so a small listing is built before
    start() returns; the rest run as posted messages, each of at most
    Limits::sliceMs or Limits::rowsPerSlice rows. onBuilt runs on the message
    thread, never after this object is destroyed.

    Message thread only. */
class SlicedRowBuilder
{
public:
    struct Limits
    {
        double sliceMs = 4.0;
        int rowsPerSlice = 20000;
    };

    /** holder's rows are the tree's, in order, folders opened as asked and
        each folder's total size filled in; holder's cachedTotalSize is the
        whole tree's. The rows are the callee's to move (SubtreeBuilder::moveRows);
        whatever is left in holder is deleted after the call. */
    using OnBuilt = std::function<void (FileTreeItem& holder)>;

    /** Rows are made with owner (which marks changed ones at its nowMs())
        and changed ones handed to trackChanged. */
    SlicedRowBuilder (FileRowOwner& owner, std::function<void (FileTreeItem*)> trackChanged, Limits limits);
    SlicedRowBuilder (FileRowOwner& owner, std::function<void (FileTreeItem*)> trackChanged);
    ~SlicedRowBuilder();

    /** Builds the rows of tree for root, replacing any build of root under
        way. A folder opens when openPaths is unset or holds its path. */
    void start (const ScopeKey& root, std::shared_ptr<const ParsedTreeResult> tree,
                std::optional<std::set<std::string>> openPaths, OnBuilt onBuilt);

    void cancel (const ScopeKey& root);
    void cancelAll();

    bool isBuilding (const ScopeKey& root) const;

    /** Builds tree in place of the tree of the build of root under way,
        with that build's open folders and onBuilt. False when none is. */
    bool restart (const ScopeKey& root, std::shared_ptr<const ParsedTreeResult> tree);

private:
    struct Build;

    void runSlice (const ScopeKey& root, std::uint64_t seq);
    bool buildSome (Build& build) const;

    FileRowOwner& owner;
    std::function<void (FileTreeItem*)> trackChanged;
    Limits limits;
    std::map<ScopeKey, std::unique_ptr<Build>> builds;
    std::uint64_t nextSeq = 1;
    AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (SlicedRowBuilder)
};
} // namespace filemanager
