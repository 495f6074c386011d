// The checked whole-file write: a write that fails anywhere, its last flush
// included, leaves the old file and says so; update applies a change to what
// the file holds now.

#include "WholeFile.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Folder
{
    juce::TemporaryFile temp;
    juce::File dir = temp.getFile();
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }
};
} // namespace

TEST (WholeFile, ReplaceWritesTheBytesAsTheyAreAndCreatesTheFolder)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("new/settings.txt");
    const std::string bytes ("a:1\r\nb:\0x\r\n", 11);

    ASSERT_TRUE (wholefile::replace (file, bytes).wasOk());
    const auto back = wholefile::read (file);
    EXPECT_EQ (back.state, wholefile::Contents::State::read);
    EXPECT_EQ (back.bytes, bytes);
    EXPECT_EQ (folder.dir.getChildFile ("new").getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                        | juce::File::ignoreHiddenFiles), 1);
}

#if JUCE_LINUX
TEST (WholeFile, AWriteThatFailsAtItsFlushKeepsTheOldFileAndSaysSo)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("manifest.json");
    ASSERT_TRUE (wholefile::replace (file, "old").wasOk());

    {
        const wholefile::ScopedWriteSinkForTests full (juce::File ("/dev/full"));
        const auto result = wholefile::replace (file, std::string (100, 'x'));
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "could not write");
    }

    EXPECT_EQ (wholefile::read (file).bytes, "old");
    EXPECT_EQ (folder.dir.getNumberOfChildFiles (juce::File::findFiles), 1) << "a temporary was left behind";
}
#endif

TEST (WholeFile, AFolderThatCannotBeMadeFailsTheWrite)
{
    Folder folder;
    const auto blocker = folder.dir.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    const auto result = wholefile::replace (blocker.getChildFile ("settings.txt"), "x");
    EXPECT_TRUE (result.failed());
}

TEST (WholeFile, ReadTellsMissingFromUnreadable)
{
    Folder folder;
    EXPECT_EQ (wholefile::read (folder.dir.getChildFile ("none")).state, wholefile::Contents::State::missing);
    EXPECT_EQ (wholefile::read (folder.dir).state, wholefile::Contents::State::unreadable) << "a folder is no file";
}

TEST (WholeFile, UpdatesFromManyThreadsEachApplyToWhatTheFileHoldsNow)
{
    Folder folder;
    const auto file = folder.dir.getChildFile ("counter.txt");
    constexpr int threads = 4, rounds = 25;

    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&]
        {
            for (int i = 0; i < rounds; ++i)
                EXPECT_TRUE (wholefile::update (file, [] (const std::optional<std::string>& now)
                {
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
    const auto result = wholefile::update (folder.dir, [&] (const std::optional<std::string>&)
    {
        called = true;
        return std::optional<std::string> ("x");
    });
    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (called);
    EXPECT_TRUE (folder.dir.isDirectory());
}
