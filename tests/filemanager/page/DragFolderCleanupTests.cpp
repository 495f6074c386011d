// The clean-up of the drag folder's per-drag folders ("drag-" and sixteen hex
// digits, one per drag out of the editor).

#include "LogReader.h"
#include "TempDragCleanup.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace dragfoldercleanuptests
{
using namespace filemanager;

namespace
{
constexpr juce::int64 day = 86400000;

struct Entry
{
    const char* name;        // a file, or a folder when it ends in '/'
    juce::int64 ageDays;     // of a file: how long ago it was last modified
    bool survives;
};

struct FolderCase
{
    const char* folder;
    std::vector<Entry> entries;
    bool folderSurvives;
};

void makeEntry (const juce::File& folder, const Entry& entry, juce::int64 now)
{
    const juce::String name (entry.name);
    if (name.endsWithChar ('/'))
    {
        // A subfolder holding one old file.
        const auto sub = folder.getChildFile (name.dropLastCharacters (1));
        ASSERT_TRUE (sub.createDirectory());
        ASSERT_TRUE (sub.getChildFile ("old.wav").replaceWithText ("x"));
        ASSERT_TRUE (sub.getChildFile ("old.wav").setLastModificationTime (juce::Time (now - 30 * day)));
        return;
    }

    const auto file = folder.getChildFile (name);
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (now - entry.ageDays * day)));
}

bool entryExists (const juce::File& folder, const Entry& entry)
{
    const juce::String name (entry.name);
    return name.endsWithChar ('/') ? folder.getChildFile (name.dropLastCharacters (1)).getChildFile ("old.wav").existsAsFile()
                                   : folder.getChildFile (name).existsAsFile();
}
} // namespace

TEST (TempDragCleanup, AgesOutTheFilesOfEachDragsOwnFolder)
{
    testsupport::TempFolder temp;
    const auto dragFolder = TempDragCleanup::dragFolderIn (temp.root);
    ASSERT_TRUE (dragFolder.createDirectory());

    // Whole seconds: some file systems keep no finer modification times.
    const juce::int64 now = juce::Time::currentTimeMillis() / 1000 * 1000;

    const std::vector<FolderCase> cases {
        { "drag-0123456789abcdef", { { "old.wav", 8, false } }, false },
        { "drag-00000000000000a1", { { "recent.wav", 1, true } }, true },
        { "drag-1111111111111111", { { "old.wav", 9, false }, { "recent.wav", 2, true } }, true },
        { "drag-2222222222222222", { { "nested/", 0, true } }, true },   // subfolders of a drag folder are not searched
        { "drag-3333333333333333", {}, true },                           // empty, made now: a fetch's, its file to come
        { "drag-FEDCBA9876543210", { { "old.wav", 8, true } }, true },   // not a name the drag-out gives
        { "drag-123", { { "old.wav", 8, true } }, true },
        { "other", { { "old.wav", 8, true } }, true },
    };

    for (const auto& c : cases)
    {
        const auto folder = dragFolder.getChildFile (c.folder);
        ASSERT_TRUE (folder.createDirectory());
        for (const auto& entry : c.entries)
            makeEntry (folder, entry, now);
    }

    testsupport::LogReader log;
    const auto result = TempDragCleanup::run (dragFolder, 7, now);

    for (const auto& c : cases)
    {
        const auto folder = dragFolder.getChildFile (c.folder);
        EXPECT_EQ (folder.isDirectory(), c.folderSurvives) << c.folder;
        for (const auto& entry : c.entries)
            EXPECT_EQ (entryExists (folder, entry), entry.survives) << c.folder << "/" << entry.name;
    }

    EXPECT_EQ (result.deleted, 2);
    EXPECT_EQ (result.kept, 2);
    EXPECT_EQ (result.foldersRemoved, 1);
    EXPECT_TRUE (log.contains ("Temp drag cleanup: deleted 2 file(s) older than 7 day(s), kept 2 recent file(s)"))
        << log.text();
}

// An empty folder goes once it has stood empty since before the cut-off: one
// made later may be the folder of a drag whose fetch, in this or another
// instance of the plug-in, has yet to write its file (it waits for a read
// grant, or between its download's attempts). A folder's modification time is
// that of its last change, so the second clean-up is the same folders seen
// eight days on.
TEST (TempDragCleanup, AnEmptyFolderGoesOnlyOnceItHasStoodEmptySinceBeforeTheCutOff)
{
    testsupport::TempFolder temp;
    const auto dragFolder = TempDragCleanup::dragFolderIn (temp.root);
    const auto perDrag = dragFolder.getChildFile ("drag-6666666666666666");
    const auto other = dragFolder.getChildFile ("other");
    const juce::int64 now = juce::Time::currentTimeMillis() / 1000 * 1000;
    ASSERT_TRUE (perDrag.createDirectory());
    ASSERT_TRUE (other.createDirectory());

    auto result = TempDragCleanup::run (dragFolder, 7, now);
    EXPECT_TRUE (perDrag.isDirectory());
    EXPECT_TRUE (other.isDirectory());
    EXPECT_EQ (result.foldersRemoved, 0);

    result = TempDragCleanup::run (dragFolder, 7, now + 8 * day);
    EXPECT_FALSE (perDrag.exists());
    EXPECT_FALSE (other.exists());
    EXPECT_EQ (result.foldersRemoved, 2);
}

// A drag folder name that is a link to a folder outside holding an old file:
// the clean-up neither follows it nor removes it.
TEST (TempDragCleanup, FollowsNoDragsFolderThatIsALink)
{
    testsupport::TempFolder temp, outside;
    const auto dragFolder = TempDragCleanup::dragFolderIn (temp.root);
    ASSERT_TRUE (dragFolder.createDirectory());
    ASSERT_TRUE (outside.root.createDirectory());

    const juce::int64 now = juce::Time::currentTimeMillis() / 1000 * 1000;
    const auto victim = outside.root.getChildFile ("keep.wav");
    ASSERT_TRUE (victim.replaceWithText ("x"));
    ASSERT_TRUE (victim.setLastModificationTime (juce::Time (now - 30 * day)));

    const auto linkedFolder = dragFolder.getChildFile ("drag-4444444444444444");
    if (! outside.root.createSymbolicLink (linkedFolder, true))
        GTEST_SKIP() << "a symbolic link to a folder cannot be made here";

    const auto result = TempDragCleanup::run (dragFolder, 7, now);

    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_EQ (result.deleted, 0);
    EXPECT_TRUE (linkedFolder.isSymbolicLink());
}

// A drag's folder holding a link to an old file outside: neither the link nor
// its target goes, and the folder holding it stays.
TEST (TempDragCleanup, FollowsNoLinkInADragsFolder)
{
    testsupport::TempFolder temp, outside;
    const auto dragFolder = TempDragCleanup::dragFolderIn (temp.root);
    ASSERT_TRUE (dragFolder.createDirectory());
    ASSERT_TRUE (outside.root.createDirectory());

    const juce::int64 now = juce::Time::currentTimeMillis() / 1000 * 1000;
    const auto victim = outside.root.getChildFile ("keep.wav");
    ASSERT_TRUE (victim.replaceWithText ("x"));
    ASSERT_TRUE (victim.setLastModificationTime (juce::Time (now - 30 * day)));

    const auto perDrag = dragFolder.getChildFile ("drag-5555555555555555");
    ASSERT_TRUE (perDrag.createDirectory());
    const auto linkedFile = perDrag.getChildFile ("take.wav");
    if (! victim.createSymbolicLink (linkedFile, true))
        GTEST_SKIP() << "a symbolic link to a file cannot be made here";

    const auto result = TempDragCleanup::run (dragFolder, 7, now);

    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_EQ (result.deleted, 0);
    EXPECT_TRUE (linkedFile.isSymbolicLink());
    EXPECT_TRUE (perDrag.isDirectory()) << "a folder holding a link is not empty";
}
} // namespace dragfoldercleanuptests
