// The checked whole-file write: a write that fails anywhere, a short one and
// its last flush included, leaves the old file and no temporary and says so;
// a crash's stale temporaries go at the next write; update applies a change
// to what the file holds now.

#include "WholeFile.h"
#include "WholeFileTemporaries.h"

#include "LogReader.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// A scratch folder per test: the temporary file's path is taken as a directory name, made on
// construction and deleted with everything in it on destruction, so each test starts empty and
// leaves nothing behind.
struct Folder
{
    juce::TemporaryFile temp;
    // Member order matters here: temp is declared before dir, so it is initialised first and dir
    // can take its path.
    juce::File dir = temp.getFile();
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }
};

/** The names of what folder holds, hidden ones included, sorted and joined. */
std::string namesIn (const juce::File& folder, int whatToFind = juce::File::findFiles)
{
    juce::StringArray names;
    // The false asks for this folder's own entries, not those of subfolders; whatToFind defaults
    // to files only, so a directory inside shows up only when findFilesAndDirectories is passed.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", whatToFind))
        names.add (entry.getFile().getFileName());
    // A case-sensitive sort makes the joined text the same on every run, whatever order the
    // directory hands entries back in.
    names.sort (false);
    return names.joinIntoString (" ").toStdString();
}
} // namespace

TEST (WholeFile, ReplaceWritesTheBytesAsTheyAreAndCreatesTheFolder)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("new/settings.txt");
    // The length is given because the bytes hold a NUL: built from the literal alone, the string
    // would stop after "a:1\r\nb:". The CRLF and the NUL must both come back unchanged.
    const std::string bytes ("a:1\r\nb:\0x\r\n", 11);

    ASSERT_TRUE (wholefile::replace (file, bytes).wasOk());
    const auto back = wholefile::read (file);
    EXPECT_EQ (back.state, wholefile::Contents::State::read);
    EXPECT_EQ (back.bytes, bytes);
    // The folder "new" did not exist before replace; finding only the target there also shows the
    // write left no temporary behind.
    EXPECT_EQ (namesIn (folder.dir.getChildFile ("new")), "settings.txt") << "hidden ones included";
}

TEST (WholeFile, AWriteTheDiskCutsShortKeepsTheOldFileLeavesNoTemporaryAndSaysSo)
{
    using Fault = wholefile::ScopedDiskFaultForTests::Fault;
    struct Case { const char* name; Fault fault; };

    for (const auto& c : { Case { "no space", Fault::noSpace },
                           Case { "a write that comes back short", Fault::shortWrite },
                           Case { "the flush fails", Fault::flushFails } })
    {
        Folder folder;
        const auto file = folder.dir.getChildFile ("manifest.json");
        ASSERT_TRUE (wholefile::replace (file, "old").wasOk());

        {
            // The fault lasts only for this block, so the read and the listing below see the real
            // disk.
            const wholefile::ScopedDiskFaultForTests disk (c.fault);
            // At 100 bytes this is longer than "old", so overwriting in place under a fault would
            // leave a partial file that the read below would catch.
            const auto result = wholefile::replace (file, std::string (100, 'x'));
            EXPECT_TRUE (result.failed()) << c.name;
            EXPECT_EQ (result.getErrorMessage(), "could not write") << c.name;
        }

        EXPECT_EQ (wholefile::read (file).bytes, "old") << c.name;
        // The old file must be the only entry left, with no temporary from the failed write beside
        // it.
        EXPECT_EQ (namesIn (folder.dir), "manifest.json") << c.name << ": a temporary was left";
    }
}

TEST (WholeFile, AWriteRemovesOnlyTheStaleTemporariesOfItsOwnFile)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("plugin_settings.txt");
    const auto now = juce::Time::getCurrentTime();
    // Two hours old counts as stale; a temporary modified just now stays, since another process
    // may still be writing it.
    const auto stale = now - juce::RelativeTime::hours (2);

    struct Case { const char* name; juce::Time modified; bool goes; };
    std::vector<Case> cases {
        { ".plugin_settings_temp1a2b3c4d.txt", stale, true },       // left by a crash
        { ".plugin_settings_temp0.txt", stale, true },
        { ".plugin_settings_tempfeedbeef.txt", now, false },        // another process's write under way
        { ".plugin_settings_temp1A2B.txt", stale, false },          // not of the form
        { ".plugin_settings_temp123456789.txt", stale, false },
        { ".plugin_settings_temp.txt", stale, false },
        { ".plugin_settings_temp1a2b.json", stale, false },
        { "plugin_settings_temp1a2b.txt", stale, false },
        { ".theme_state_temp1a2b.txt", stale, false },              // another file's
        { "notes.txt", stale, false },
    };
   #if ! JUCE_WINDOWS
    // Whole seconds here: the time reads as 0, as one that cannot be read
    // does. (Windows keeps the millisecond, and takes no time of 0.)
    cases.push_back ({ ".plugin_settings_temp5e5e5e5e.txt", juce::Time (1), false });
   #endif
    // This first version is written with juce's own call, before the stale files are placed, so
    // only the replace below can remove them.
    ASSERT_TRUE (file.replaceWithText ("rowHeight:21\r\n"));
    juce::StringArray staying { "plugin_settings.txt", ".plugin_settings_temp99.txt" };
    const auto folderOfTheForm = folder.dir.getChildFile (".plugin_settings_temp99.txt");
    // A directory in the temporaries' form, and stale, must survive; it is in staying, and the
    // listing below includes directories to check it.
    ASSERT_TRUE (folderOfTheForm.createDirectory() && folderOfTheForm.setLastModificationTime (stale)) << "a folder is never removed";
    for (const auto& c : cases)
    {
        const auto placed = folder.dir.getChildFile (c.name);
        ASSERT_TRUE (placed.replaceWithText ("x") && placed.setLastModificationTime (c.modified)) << c.name;
        if (! c.goes)
            staying.add (c.name);
    }
    // Created before the write so that it captures the removal message the write logs.
    const testsupport::LogReader log;

    ASSERT_TRUE (wholefile::replace (file, "rowHeight:26\r\n").wasOk());

    staying.sort (false);
    EXPECT_EQ (namesIn (folder.dir, juce::File::findFilesAndDirectories), staying.joinIntoString (" ").toStdString());
    // Exactly two cases have goes set, so the log must report 2, and only once.
    EXPECT_EQ (log.count ("Removed 2 stale temporary file(s) of " + file.getFullPathName().toStdString()), 1) << log.text();
}

TEST (WholeFile, TheTemporariesItWritesAreOfTheFormItRemoves)
{
    Folder folder;
    for (const auto* name : { "plugin_settings.txt", "manifest.json", "login_state", ".hidden.txt" })
    {
        const auto target = folder.dir.getChildFile (name);
        // Each temporary name is random, so twenty rounds give a name that does not match more
        // than one chance to show.
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_TRUE (wholefile::temporaries::isTemporaryFor (wholefile::temporaries::makeFor (target).getFileName(), target)) << name;
            // The framework's own form, which earlier versions of the writer left.
            EXPECT_TRUE (wholefile::temporaries::isTemporaryFor (
                juce::TemporaryFile (target, juce::TemporaryFile::useHiddenFile).getFile().getFileName(), target)) << name;
        }
        // A target's own name is never taken for a temporary of itself.
        EXPECT_FALSE (wholefile::temporaries::isTemporaryFor (name, target));
    }
}

TEST (WholeFile, AFolderThatCannotBeMadeFailsTheWrite)
{
    Folder folder;
    const auto blocker = folder.dir.getChildFile ("blocker");
    // With a plain file at "blocker", blocker/ cannot be created as a folder.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    const auto result = wholefile::replace (blocker.getChildFile ("settings.txt"), "x");
    EXPECT_TRUE (result.failed());
}

TEST (WholeFile, ReadTellsMissingFromUnreadable)
{
    Folder folder;
    EXPECT_EQ (wholefile::read (folder.dir.getChildFile ("none")).state, wholefile::Contents::State::missing);
    // Reading a directory's path reports unreadable rather than missing, so callers can tell an
    // absent file from one they cannot read.
    EXPECT_EQ (wholefile::read (folder.dir).state, wholefile::Contents::State::unreadable) << "a folder is no file";
}

TEST (WholeFile, UpdatesFromManyThreadsEachApplyToWhatTheFileHoldsNow)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("counter.txt");
    // Four threads of 25 updates each: if every update reads and writes as one step, the counter
    // ends at exactly 100.
    constexpr int threads = 4, rounds = 25;

    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&]
        {
            for (int i = 0; i < rounds; ++i)
                EXPECT_TRUE (wholefile::update (file, [] (const std::optional<std::string>& now)
                {
                    // A missing file gives nullopt, so the first update writes "1".
                    return std::to_string ((now ? std::stoi (*now) : 0) + 1);
                }).wasOk());
        });
    for (auto& w : writers)
        w.join();

    EXPECT_EQ (wholefile::read (file).bytes, std::to_string (threads * rounds)) << "an update was lost";
}

TEST (WholeFile, UpdateNeverWritesOverAFileItCouldNotRead)
{
    Folder folder;
    bool called = false;
    // The directory itself is passed as the file, so its current contents cannot be read.
    const auto result = wholefile::update (folder.dir, [&] (const std::optional<std::string>&)
    {
        called = true;
        return std::optional<std::string> ("x");
    });
    EXPECT_TRUE (result.failed());
    // The change function is not called when the current contents cannot be read, and the path is
    // still a directory afterwards.
    EXPECT_FALSE (called);
    EXPECT_TRUE (folder.dir.isDirectory());
}
