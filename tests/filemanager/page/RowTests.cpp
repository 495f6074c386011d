/*
 * Tests the Files page row pieces one at a time: size text, context menus built from RowMenuFacts,
 * cached folder totals, change marks, retry rows, drag descriptions, drop handling, drag source
 * scopes and the icon cache. The RowTree fixture builds a small tree under a juce::TreeView. Its
 * rows report to a FakeRowOwner, which records reloads, commands, dialog questions, highlights and
 * deleted rows. Tests call FileTreeItem methods directly and check what the owner recorded.
 */
#include "FakeRowOwner.h"
#include "FileDragDescription.h"
#include "FileSizeText.h"
#include "RowIcons.h"
#include "RowMenu.h"

#include <gtest/gtest.h>

namespace rowtests
{
using namespace filemanager;

namespace
{
// Flattens a menu to strings for comparison. A separator becomes "--". A submenu becomes its title
// in brackets followed by its entries, with ticked entries prefixed by "*".
std::vector<std::string> texts (const std::vector<RowMenuEntry>& menu)
{
    std::vector<std::string> out;
    for (const auto& entry : menu)
    {
        if (! entry.subMenu.empty())
        {
            out.push_back ("[" + entry.subMenuTitle.toStdString() + "]");
            for (const auto& sub : entry.subMenu)
                out.push_back ((sub.ticked ? "*" : "") + sub.text.toStdString());
        }
        else
        {
            out.push_back (entry.isSeparator() ? "--" : entry.text.toStdString());
        }
    }
    return out;
}

// Adds a row under `parent`, which owns it from then on, and returns it for later checks.
FileTreeItem* addRow (FileTreeItem& parent, const char* name, bool folder, const char* path, FileRowOwner* owner,
                      juce::int64 size = 0)
{
    auto* row = new FileTreeItem (name, folder, path, owner, size);
    parent.addSubItem (row);
    return row;
}
} // namespace

// Units are 1024-based, with one decimal from KB upward and whole bytes below 1024. For example,
// 1536 / 1024 = 1.5 gives "1.5 KB", and 5368709120 = 5 × 1073741824 gives "5.0 GB".
TEST (FileSizeText, UnitsAndOneDecimal)
{
    struct Case { juce::int64 bytes; const char* text; };
    for (const auto c : { Case { 0, "0 B" }, Case { 1023, "1023 B" }, Case { 1024, "1.0 KB" }, Case { 1536, "1.5 KB" },
                          Case { 1048576, "1.0 MB" }, Case { 1073741824, "1.0 GB" }, Case { 5368709120, "5.0 GB" } })
        EXPECT_EQ (formatFileSize (c.bytes), c.text) << c.bytes;
}

TEST (RowMenu, EntriesFollowTheRowKindAndRole)
{
    struct Case
    {
        const char* what;
        bool folder, viewer, scopeRoot, project, quickShared;
        ScopeKind scope;
        int sortMode;
        std::vector<std::string> expected;
    };
    // A viewer's file gets only Download, and a viewer's folder gets nothing. Scope roots get no
    // rename or delete. Shared folders add the QuickShare entries, and "Cancel QuickShare..."
    // appears only with an active link. Project folders add the sort submenu with the current mode
    // ticked; mode 2 ticks "Name Z-A".
    const Case cases[] {
        { "personal file", false, false, false, false, false, ScopeKind::personal, 0,
          { "Download...", "--", "Rename file...", "Delete file..." } },
        { "viewer's file", false, true, false, false, false, ScopeKind::project, 0, { "Download..." } },
        { "viewer's folder", true, true, false, true, false, ScopeKind::project, 0, {} },
        { "personal root", true, false, true, false, false, ScopeKind::personal, 0,
          { "Create subfolder...", "Upload files to this folder..." } },
        { "QuickShare root", true, false, true, false, false, ScopeKind::shared, 0,
          { "Create subfolder...", "Upload files to this folder...", "--", "QuickShare (Read Only)...",
            "QuickShare (Read & Write)..." } },
        { "shared folder with a link", true, false, false, false, true, ScopeKind::shared, 0,
          { "Create subfolder...", "Upload files to this folder...", "--", "QuickShare (Read Only)...",
            "QuickShare (Read & Write)...", "Cancel QuickShare...", "--", "Rename folder...", "Delete folder..." } },
        { "project folder", true, false, false, true, false, ScopeKind::project, 2,
          { "Create subfolder...", "Upload files to this folder...", "--", "Rename project...", "Delete project...",
            "--", "[Sort projects]", "Newest First", "Name A-Z", "*Name Z-A" } },
    };

    for (const auto& c : cases)
    {
        RowMenuFacts facts;
        facts.isFolder = c.folder;
        facts.isViewer = c.viewer;
        facts.isScopeRoot = c.scopeRoot;
        facts.isProjectFolder = c.project;
        facts.hasActiveQuickShare = c.quickShared;
        facts.scope = c.scope;
        facts.projectSortMode = c.sortMode;
        EXPECT_EQ (texts (buildRowMenu (facts)), c.expected) << c.what;
    }
}

// Both menus are "Create subfolder, Upload, --, Rename, Delete", so index 4 is the delete entry.
// Its id tells a project from a plain folder.
TEST (RowMenu, DeleteIdsTellProjectsFromFolders)
{
    RowMenuFacts facts;
    facts.isFolder = true;
    facts.scope = ScopeKind::personal;
    const auto folder = buildRowMenu (facts);
    facts.isProjectFolder = true;
    facts.scope = ScopeKind::project;
    const auto project = buildRowMenu (facts);
    EXPECT_EQ (project[4].id, static_cast<int> (RowCommandId::deleteProject));
    EXPECT_EQ (folder[4].id, static_cast<int> (RowCommandId::deleteFolder));
}

//==============================================================================
struct RowTree : ::testing::Test
{
    // Members are initialised in declaration order, so root exists before any row is added under
    // it, and each row's parent before the row itself.
    FakeRowOwner owner;
    juce::TreeView view;
    FileTreeItem root { "Storage", true, {}, &owner, 0 };
    FileTreeItem* personal = addRow (root, "Personal", true, "", &owner);
    FileTreeItem* shared = addRow (root, "QuickShare", true, "", &owner);
    FileTreeItem* docs = addRow (*personal, "docs", true, "docs", &owner);
    FileTreeItem* inner = addRow (*docs, "inner", true, "docs/inner", &owner);
    FileTreeItem* a = addRow (*docs, "a.wav", false, "docs/a.wav", &owner, 100);
    FileTreeItem* b = addRow (*personal, "b.wav", false, "b.wav", &owner, 2048);
    FileTreeItem* s = addRow (*shared, "s.wav", false, "s.wav", &owner, 7);

    RowTree()
    {
        // Only the shared root and s get a scope entry here.
        owner.scopes[shared] = owner.scopes[s] = ScopeKey::shared();
        owner.scopeRoots = { personal, shared };
        view.setRootItem (&root);
        view.setMultiSelectEnabled (true);
        root.setOpen (true);
        personal->setOpen (true);
        shared->setOpen (true);
        docs->setOpen (true);
    }

    // The destructor body runs before members are destroyed. root is declared after view, so it is
    // destroyed first; detaching it here keeps view from holding a deleted root.
    ~RowTree() override { view.setRootItem (nullptr); }
};

// personal's total is b (2048) plus docs, which holds a (100), giving 2148. The late 1000-byte row
// counts only after the reset, giving 3148.
TEST_F (RowTree, TotalsAreSummedOnceAndKeptUntilReset)
{
    EXPECT_EQ (personal->getTotalSizeBytes(), 2148);
    addRow (*personal, "late.wav", false, "late.wav", &owner, 1000);
    EXPECT_EQ (personal->getTotalSizeBytes(), 2148) << "memoised";
    personal->resetCachedTotalSize();
    EXPECT_EQ (personal->getTotalSizeBytes(), 3148);
}

// The mark is recent up to 59,999 ms old and gone at exactly 60,000 ms.
TEST_F (RowTree, ChangeMarkFadesAfterSixtySeconds)
{
    a->setChangeMark (FileChangeType::newFile, owner.now - 59999);
    EXPECT_TRUE (a->hasRecentChange());
    a->setChangeMark (FileChangeType::newFile, owner.now - 60000);
    EXPECT_FALSE (a->hasRecentChange());
}

// inner has no children, so it shows no open control. Removing b with deletion reports it to the
// owner. `gone` is kept only as a pointer value to look up.
TEST_F (RowTree, EmptyFolderHasNoOpenControlAndRowsLeaveTheChangedSet)
{
    EXPECT_FALSE (inner->mightContainSubItems());
    EXPECT_TRUE (docs->mightContainSubItems());

    auto* gone = b;
    personal->removeSubItem (b->getIndexInParent(), true);
    EXPECT_EQ (owner.untracked.count (gone), 1u);
}

// Every retry row sits under personal; the scope key given to markAsRetry alone decides which root
// a click reloads, exactly once.
TEST_F (RowTree, RetryRowsReloadTheirRoot)
{
    for (const auto& root : { ScopeKey::shared(), ScopeKey::personal(), ScopeKey::project ("p1") })
    {
        auto* retry = addRow (*personal, "Error", false, "", &owner);
        retry->markAsRetry (root);
        owner.reloads.clear();
        // The mouse event carries neutral values; it exists only to call itemClicked.
        retry->itemClicked (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {},
                                              juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, nullptr,
                                              juce::Time(), {}, juce::Time(), 1, false));
        ASSERT_EQ (owner.reloads.size(), 1u) << root.stateKey();
        EXPECT_EQ (owner.reloads[0], ScopeSet::of (root));
    }
}

// A single selected row describes itself: one item with its path, size, name and scope.
TEST_F (RowTree, OneRowDragsItself)
{
    a->setSelected (true, true);
    const auto description = a->getDragSourceDescription();
    ASSERT_TRUE (description.isObject());
    EXPECT_EQ ((int) description["itemCount"], 1);
    EXPECT_EQ (description["sourceScope"].toString(), "personal");
    const auto item = description["items"][0];
    EXPECT_EQ (item["blobPath"].toString(), "docs/a.wav");
    EXPECT_EQ ((juce::int64) item["sizeInBytes"], 100);
    EXPECT_EQ (item["itemName"].toString(), "a.wav");
}

// a and b are both personal rows and drag as two items. Adding s from the shared scope voids the
// whole description.
TEST_F (RowTree, SelectionsDragTogetherOnlyWithinOneScope)
{
    a->setSelected (true, true);
    b->setSelected (true, false);
    const auto two = a->getDragSourceDescription();
    ASSERT_TRUE (two.isObject());
    EXPECT_EQ ((int) two["itemCount"], 2);

    s->setSelected (true, false);
    EXPECT_TRUE (a->getDragSourceDescription().isVoid()) << "personal and shared rows are never dragged together";
}

// Scope roots have empty paths, and the retry row and viewer row are excluded too. The orphan has
// no owner. None of them starts a drag.
TEST_F (RowTree, RowsWithoutPathCaptionsRetriesAndViewersStartNoDrag)
{
    auto* retry = addRow (*personal, "Error", false, "", &owner);
    retry->markAsRetry (ScopeKey::personal());
    owner.viewerRows.insert (b);

    for (auto* row : { personal, shared, retry, b })
        EXPECT_TRUE (row->getDragSourceDescription().isVoid()) << row->name;

    FileTreeItem orphan ("x", false, "x", nullptr, 1);
    EXPECT_TRUE (orphan.getDragSourceDescription().isVoid());
}

// A folder refuses a drop of itself or of any of its ancestors. The parent personal root accepts
// docs/inner and becomes the highlighted row. Files refuse every drop, as do descriptions that are
// not objects and items that are not objects.
TEST_F (RowTree, FoldersRefuseThemselvesAndTheirDescendants)
{
    const auto dragOf = [] (const char* path, bool folder)
    {
        return makeFileDragDescription ({ makeFileDragItem (path, folder, "n", 0) }, ScopeKey::personal());
    };
    const auto interested = [] (FileTreeItem* row, const juce::var& description)
    {
        return row->isInterestedInDragSource ({ description, nullptr, {} });
    };

    EXPECT_FALSE (interested (docs, dragOf ("docs", true)));
    EXPECT_FALSE (interested (inner, dragOf ("docs", true)));
    EXPECT_TRUE (interested (personal, dragOf ("docs/inner", true)));
    EXPECT_EQ (owner.highlighted, personal);
    EXPECT_FALSE (interested (b, dragOf ("docs/a.wav", false))) << "files take no drops";
    EXPECT_FALSE (interested (docs, juce::var ("not an object")));
    EXPECT_FALSE (interested (docs, makeFileDragDescription ({ juce::var (3) }, ScopeKey::personal())));

    // The same paths in another scope are other folders.
    auto* sharedDocs = addRow (*shared, "docs", true, "docs", &owner);
    auto* sharedInner = addRow (*sharedDocs, "inner", true, "docs/inner", &owner);
    owner.scopes[sharedDocs] = owner.scopes[sharedInner] = ScopeKey::shared();
    // The drag is in personal scope, so the shared "docs" rows are different folders and accept
    // it.
    EXPECT_TRUE (interested (sharedDocs, dragOf ("docs", true)));
    EXPECT_TRUE (interested (sharedInner, dragOf ("docs", true)));
    EXPECT_FALSE (interested (sharedInner, makeFileDragDescription ({ makeFileDragItem ("docs", true, "n", 0) },
                                                                    ScopeKey::shared())));
    // "docsx" only begins with "docs"; it is neither "docs" nor an ancestor of it, so the drop is
    // taken.
    EXPECT_TRUE (interested (sharedDocs, makeFileDragDescription ({ makeFileDragItem ("docsx", true, "n", 0) },
                                                                  ScopeKey::shared())));
}

// Answer 2 copies and answer 1 moves; two items become one batch move. Answer 0 issues no command.
// The question names the single item, or counts several items.
TEST_F (RowTree, DropAsksMoveOrCopyAndHandsOnTheAnswer)
{
    owner.dialogs.answers = { 2 };
    docs->dropDescription (makeFileDragDescription ({ makeFileDragItem ("b.wav", false, "b.wav", 2048) }, ScopeKey::personal()));

    ASSERT_EQ (owner.dialogs.asked.size(), 1u);
    EXPECT_EQ (owner.dialogs.asked[0].title, "Move or Copy?");
    EXPECT_EQ (owner.dialogs.asked[0].message, "What would you like to do with 'b.wav'?");
    ASSERT_EQ (owner.commands.size(), 1u);
    EXPECT_EQ (owner.commands[0].id, RowCommandId::copyItem);
    EXPECT_EQ (owner.commands[0].blobPath, "b.wav");
    EXPECT_EQ (owner.commands[0].destinationFolder, "docs");

    owner.dialogs.answers = { 1 };
    docs->dropDescription (makeFileDragDescription ({ makeFileDragItem ("b.wav", false, "b", 1),
                                                      makeFileDragItem ("docs/a.wav", false, "a", 1) }, ScopeKey::personal()));
    EXPECT_EQ (owner.dialogs.asked.back().message, "What would you like to do with 2 items?");
    EXPECT_EQ (owner.commands.back().id, RowCommandId::batchMoveItems);

    owner.dialogs.answers = { 0 };
    docs->dropDescription (makeFileDragDescription ({ makeFileDragItem ("b.wav", false, "b", 1) }, ScopeKey::personal()));
    EXPECT_EQ (owner.commands.size(), 2u) << "cancel does nothing";
}

// A drag from project p1 onto a p2 row gets a "Not Supported" dialog and no command. Once the
// owner is no longer alive, even a move answer issues nothing.
TEST_F (RowTree, DropsAcrossProjectsAndAfterThePageWentAreRefused)
{
    owner.scopes[docs] = ScopeKey::project ("p2");
    docs->dropDescription (makeFileDragDescription ({ makeFileDragItem ("x", false, "x", 1) }, ScopeKey::project ("p1")));
    ASSERT_EQ (owner.dialogs.asked.size(), 1u);
    EXPECT_EQ (owner.dialogs.asked[0].title, "Not Supported");
    EXPECT_TRUE (owner.commands.empty());

    owner.alive->store (false);
    owner.dialogs.answers = { 1 };
    personal->dropDescription (makeFileDragDescription ({ makeFileDragItem ("x", false, "x", 1) }, ScopeKey::personal()));
    EXPECT_TRUE (owner.commands.empty());

    owner.alive->store (true);
    personal->dropDescription (makeFileDragDescription ({ makeFileDragItem ("", true, "Personal", 0) }, ScopeKey::personal()));
    EXPECT_TRUE (owner.commands.empty()) << "an item without a blob path names a whole scope";
}

// readDragSource reads sourceScope and sourceProjectId against the destination. An empty scope
// means the destination's own scope. "project" without an id takes the destination's project only
// when the destination is a project. Scope names are case-sensitive, and unknown names give
// nullopt.
TEST (DragDescription, TheSourceScopeIsReadAgainstTheDropsDestination)
{
    const auto p1 = ScopeKey::project ("p1");
    struct Case { const char* scope; const char* projectId; ScopeKey destination; std::optional<ScopeKey> expected; };
    const Case cases[] {
        { "personal", "", ScopeKey::shared(), ScopeKey::personal() },
        { "shared", "", p1, ScopeKey::shared() },
        { "project", "p1", ScopeKey::personal(), p1 },
        { "", "", p1, p1 },                        // no source named: the destination's own scope
        { "project", "", p1, p1 },                 // no project named: the destination's project
        { "project", "", ScopeKey::personal(), std::nullopt },
        { "Personal", "", ScopeKey::personal(), std::nullopt },
        { "both", "", ScopeKey::personal(), std::nullopt },
    };
    for (const auto& c : cases)
    {
        // The object is handed to a juce::var, whose reference count then owns it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("sourceScope", c.scope);
        object->setProperty ("sourceProjectId", c.projectId);
        EXPECT_EQ (readDragSource (juce::var (object), c.destination), c.expected) << c.scope << " on " << c.destination.stateKey();
    }

    // A description made for p1 names "project" and "p1", and reads back as p1 whatever the
    // destination.
    const auto description = makeFileDragDescription ({}, p1);
    EXPECT_EQ (description["sourceScope"].toString(), "project");
    EXPECT_EQ (description["sourceProjectId"].toString(), "p1");
    EXPECT_EQ (readDragSource (description, ScopeKey::personal()), p1) << "what is written is read back";
}

// Checks the centre pixel: the dark file icon's red channel is 255 minus the light one's, with the
// same alpha. A second call returns the same pixel data, so the icon is decoded once and shared.
TEST (RowIcons, DecodeOnceAndTheDarkFileIconIsInverted)
{
    const auto light = RowIcons::getFile (false);
    const auto dark = RowIcons::getFile (true);
    ASSERT_TRUE (light.isValid());
    ASSERT_TRUE (dark.isValid());
    EXPECT_TRUE (RowIcons::getFolderWithContents().isValid());
    EXPECT_TRUE (RowIcons::getEmptyFolder().isValid());

    const auto c = light.getPixelAt (light.getWidth() / 2, light.getHeight() / 2);
    const auto d = dark.getPixelAt (dark.getWidth() / 2, dark.getHeight() / 2);
    EXPECT_EQ (d.getRed(), 255 - c.getRed());
    EXPECT_EQ (d.getAlpha(), c.getAlpha());
    EXPECT_EQ (RowIcons::getFile (false).getPixelData(), light.getPixelData()) << "decoded once";
}
} // namespace rowtests
