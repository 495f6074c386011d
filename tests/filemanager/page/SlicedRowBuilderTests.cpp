/*
 * Tests SlicedRowBuilder, which builds the rows for one scope's parsed tree over several
 * message-loop slices into a holder row. It calls OnBuilt only when the last row is done, and the
 * rows it hands over must match a one-shot SubtreeBuilder::addChildren build. The RowBuild fixture
 * owns the root rows, a FakeRowOwner and a builder limited to 25 rows per slice. The builder's
 * callback collects rows into `tracked`; the test trees' only marked file is what arrives there.
 * Built's callback moves the finished rows into a root and snapshots them. The tests also cover
 * replacement, cancel, destruction and restart of builds, and moveRows on its own.
 */
#include "FakeRowOwner.h"
#include "MessagePump.h"
#include "SlicedRowBuilder.h"
#include "SubtreeBuilder.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

namespace slicedrowbuildertests
{
using namespace filemanager;

namespace
{
// Slices end on their row count only, so how many messages a build takes
// does not depend on the machine's speed.
constexpr SlicedRowBuilder::Limits fewRowsPerSlice { 1.0e9, 25 };

/** folders x subfolders x files blobs, "f<i>/s<j>/take <k>.wav" of 100 + k bytes;
    the first file of the first subfolder is marked new. */
std::shared_ptr<const ParsedTreeResult> makeTree (int folders, int subfolders, int files, const std::string& tag = "take")
{
    std::vector<BlobInfo> blobs;
    for (int i = 0; i < folders; ++i)
        for (int j = 0; j < subfolders; ++j)
            for (int k = 0; k < files; ++k)
                blobs.push_back ({ "p/f" + std::to_string (i) + "/s" + std::to_string (j) + "/" + tag + " " + std::to_string (k) + ".wav",
                                   100 + k, 0 });

    // buildParsedTree strips the "p/" prefix, so row paths start at "f<i>".
    std::shared_ptr<ParsedTreeResult> tree = listing::buildParsedTree (blobs, "p/");
    // Assumes the parsed tree keeps f0, s0 and "<tag> 0.wav" first, marking that file as the only
    // new one.
    tree->root.children.front()->children.front()->children.front()->changeType = FileChangeType::newFile;
    return tree;
}

/** Every row below root, one line each: depth, name, open, total size, mark. */
std::vector<std::string> dump (juce::TreeViewItem& root)
{
    std::vector<std::string> lines;
    // Held in a std::function so the lambda can call itself by reference.
    std::function<void (juce::TreeViewItem&, int)> walk = [&] (juce::TreeViewItem& parent, int depth)
    {
        for (int i = 0; i < parent.getNumSubItems(); ++i)
        {
            // The reference dynamic_cast throws std::bad_cast if a row is not a FileTreeItem.
            auto& row = dynamic_cast<FileTreeItem&> (*parent.getSubItem (i));
            lines.push_back (std::to_string (depth) + " " + row.name.toStdString() + " " + row.blobPath.toStdString()
                             + (row.isOpen() ? " open " : " closed ") + std::to_string (row.cachedTotalSize)
                             + " mark " + std::to_string (static_cast<int> (row.changeType)));
            walk (row, depth + 1);
        }
    };
    walk (root, 0);
    return lines;
}

// Records each OnBuilt call. total stays -1 until the callback runs.
struct Built
{
    int calls = 0;
    std::vector<std::string> rows;
    juce::int64 total = -1;

    SlicedRowBuilder::OnBuilt into (FileTreeItem& root)
    {
        // Moves the finished rows from the holder into the root, copies the holder's total and
        // snapshots the result.
        return [this, &root] (FileTreeItem& holder)
        {
            ++calls;
            SubtreeBuilder::moveRows (holder, root);
            root.cachedTotalSize = holder.cachedTotalSize;
            rows = dump (root);
            total = root.cachedTotalSize;
        };
    }
};

struct RowBuild : testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeRowOwner owner;
    std::vector<FileTreeItem*> tracked;
    FileTreeItem personal { "Personal", true, {}, &owner, 0 };
    FileTreeItem shared { "QuickShare", true, {}, &owner, 0 };
    SlicedRowBuilder builder { owner, [this] (FileTreeItem* row) { tracked.push_back (row); }, fewRowsPerSlice };
};
} // namespace

TEST_F (RowBuild, ALargeTreeArrivesOverSeveralMessagesAsTheWholeBuildWouldMakeIt)
{
    // 3 × 2 × 40 = 240 file rows, plus folders, take several 25-row slices.
    const auto tree = makeTree (3, 2, 40);
    const std::set<std::string> open { "f0", "f1/s1" };

    FileTreeItem atOnce { "", true, {}, &owner, 0 };
    // The reference build, made in one call with the same open set.
    atOnce.cachedTotalSize = SubtreeBuilder::addChildren (atOnce, tree->root, &owner, owner.now, &open, {});

    Built built;
    builder.start (ScopeKey::personal(), tree, open, built.into (personal));
    EXPECT_EQ (built.calls, 0) << "one slice ran inside start";
    EXPECT_TRUE (builder.isBuilding (ScopeKey::personal()));
    EXPECT_EQ (personal.getNumSubItems(), 0) << "no row joins the root before the last is built";

    // Queued behind the second slice and ahead of the third: the host's
    // messages run between slices.
    int callsSeenBetweenSlices = -1;
    juce::MessageManager::callAsync ([&] { callsSeenBetweenSlices = built.calls; });

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return built.calls > 0; }));
    EXPECT_EQ (callsSeenBetweenSlices, 0);
    EXPECT_EQ (built.calls, 1);
    EXPECT_FALSE (builder.isBuilding (ScopeKey::personal()));
    EXPECT_EQ (built.rows, dump (atOnce));
    // Each subfolder sums 100 to 139, which is 40 × 100 + 780 = 4780. Over 6 subfolders that gives
    // 28,680.
    EXPECT_EQ (built.total, 3 * 2 * (40 * 100 + 39 * 40 / 2));
    ASSERT_EQ (tracked.size(), 1u);
    EXPECT_EQ (tracked.front()->name, "take 0.wav");
    // The marked file is three levels down: "take 0.wav", then s0, then f0, then personal.
    EXPECT_EQ (tracked.front()->getParentItem()->getParentItem()->getParentItem(), &personal);
}

// With no open set every folder opens. 2 folders, 2 subfolders and 6 files make 10 rows, under one
// 25-row slice, so OnBuilt runs inside start. 100 + 101 + 102 = 303.
TEST_F (RowBuild, WithoutOpenFoldersEveryFolderOpensAndASmallTreeIsBuiltInsideStart)
{
    Built built;
    builder.start (ScopeKey::personal(), makeTree (2, 1, 3), std::nullopt, built.into (personal));

    ASSERT_EQ (built.calls, 1);
    EXPECT_EQ (built.rows, (std::vector<std::string> {
        "0 f0 f0 open 303 mark 0", "1 s0 f0/s0 open 303 mark 0",
        "2 take 0.wav f0/s0/take 0.wav closed 100 mark 1", "2 take 1.wav f0/s0/take 1.wav closed 101 mark 0",
        "2 take 2.wav f0/s0/take 2.wav closed 102 mark 0",
        "0 f1 f1 open 303 mark 0", "1 s0 f1/s0 open 303 mark 0",
        "2 take 0.wav f1/s0/take 0.wav closed 100 mark 0", "2 take 1.wav f1/s0/take 1.wav closed 101 mark 0",
        "2 take 2.wav f1/s0/take 2.wav closed 102 mark 0" }));
}

// Both first slices already made the marked rows, so tracked holds two. A second personal start
// deletes the first personal build but leaves shared running.
TEST_F (RowBuild, ANewerBuildOfTheRootDropsTheHalfBuiltOneAndLeavesOtherRootsBuilding)
{
    Built older, newer, other;
    builder.start (ScopeKey::personal(), makeTree (3, 2, 40, "old"), std::nullopt, older.into (personal));
    builder.start (ScopeKey::shared(), makeTree (2, 2, 40), std::nullopt, other.into (shared));
    ASSERT_EQ (tracked.size(), 2u) << "both marked rows exist, half-built";
    auto* olderMarked = tracked.front();

    builder.start (ScopeKey::personal(), makeTree (1, 1, 40, "new"), std::nullopt, newer.into (personal));
    EXPECT_EQ (owner.untracked.count (olderMarked), 1u) << "the half-built rows are deleted";

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return newer.calls > 0 && other.calls > 0; }));
    ASSERT_TRUE (testsupport::pumpPostedMessages());
    // Only the newer personal build ends. Its single folder replaces whatever the older one would
    // have made.
    EXPECT_EQ (older.calls, 0);
    EXPECT_EQ (newer.calls, 1);
    EXPECT_EQ (other.calls, 1);
    EXPECT_EQ (personal.getNumSubItems(), 1);
    EXPECT_EQ (dynamic_cast<FileTreeItem*> (personal.getSubItem (0)->getSubItem (0)->getSubItem (0))->name, "new 0.wav");
}

// Cancelling one scope, cancelling all, and destroying the builder each leave posted slices that
// run without calling OnBuilt.
TEST_F (RowBuild, CancelledOrOutlivedBuildsNeverEnd)
{
    Built cancelled, all, outlived;
    builder.start (ScopeKey::personal(), makeTree (2, 2, 40), std::nullopt, cancelled.into (personal));
    builder.cancel (ScopeKey::personal());
    builder.start (ScopeKey::shared(), makeTree (2, 2, 40), std::nullopt, all.into (shared));
    builder.start (ScopeKey::project ("p1"), makeTree (2, 2, 40), std::nullopt, all.into (shared));
    builder.cancelAll();
    EXPECT_FALSE (builder.isBuilding (ScopeKey::shared()));

    {
        // The builder is destroyed with its slices still queued; pumping afterwards must not reach
        // it.
        SlicedRowBuilder gone (owner, {}, fewRowsPerSlice);
        gone.start (ScopeKey::personal(), makeTree (2, 2, 40), std::nullopt, outlived.into (personal));
    }

    ASSERT_TRUE (testsupport::pumpPostedMessages());
    EXPECT_EQ (cancelled.calls + all.calls + outlived.calls, 0);
    EXPECT_EQ (personal.getNumSubItems(), 0);
    EXPECT_EQ (shared.getNumSubItems(), 0);
}

// restart returns false when nothing is building for the scope. Otherwise it builds the new tree
// with the running build's open set ({"f1"}) and callback, so f0 is closed and f1 is open.
TEST_F (RowBuild, ARestartBuildsTheNewerTreeWithTheOpenFoldersAndEndingOfTheBuildUnderWay)
{
    EXPECT_FALSE (builder.restart (ScopeKey::shared(), makeTree (1, 1, 1)));

    Built built;
    builder.start (ScopeKey::shared(), makeTree (3, 2, 40, "old"), std::set<std::string> { "f1" }, built.into (shared));
    ASSERT_TRUE (builder.restart (ScopeKey::shared(), makeTree (2, 1, 40, "new")));

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return built.calls > 0; }));
    ASSERT_TRUE (testsupport::pumpPostedMessages());
    EXPECT_EQ (built.calls, 1);
    ASSERT_EQ (shared.getNumSubItems(), 2);
    EXPECT_FALSE (shared.getSubItem (0)->isOpen());
    EXPECT_TRUE (shared.getSubItem (1)->isOpen());
    EXPECT_EQ (dynamic_cast<FileTreeItem*> (shared.getSubItem (1)->getSubItem (0)->getSubItem (0))->name, "new 0.wav");
}

// moveRows deletes the root's existing rows, which the owner sees as untracked. It moves the
// holder's rows in their order and re-parents each to the root.
TEST (MoveRows, MovesTheHoldersRowsInOrderAndDeletesTheRootsOwn)
{
    FakeRowOwner owner;
    FileTreeItem holder { "", true, {}, &owner, 0 }, root { "Personal", true, {}, &owner, 0 };
    auto* old = new FileTreeItem ("old", false, "old", &owner, 1);
    root.addSubItem (old);
    std::vector<juce::TreeViewItem*> rows;
    for (int i = 0; i < 5; ++i)
    {
        rows.push_back (new FileTreeItem (juce::String (i), false, juce::String (i), &owner, 1));
        holder.addSubItem (rows.back());
    }

    SubtreeBuilder::moveRows (holder, root);

    EXPECT_EQ (holder.getNumSubItems(), 0);
    EXPECT_EQ (owner.untracked.count (old), 1u);
    ASSERT_EQ (root.getNumSubItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (root.getSubItem (i), rows[static_cast<size_t> (i)]);
        EXPECT_EQ (root.getSubItem (i)->getParentItem(), &root);
    }
}
} // namespace slicedrowbuildertests
