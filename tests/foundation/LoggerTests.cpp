#include "Logger.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <regex>

namespace
{
struct PrefixCase { const char* name; LogLevel level; int millis; const char* expectedTail; };

class LoggerPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P (LoggerPrefix, FormatsMillisecondsAsThreeDigitsAndPadsTheLevelWord)
{
    // 2025-03-07 14:05:09 local time, whatever the machine's zone.
    std::tm local {};
    local.tm_year = 125; local.tm_mon = 2; local.tm_mday = 7;
    local.tm_hour = 14; local.tm_min = 5; local.tm_sec = 9; local.tm_isdst = -1;
    const auto seconds = static_cast<long long> (std::mktime (&local));

    const auto prefix = Logger::formatPrefix (GetParam().level, seconds * 1000 + GetParam().millis);
    EXPECT_EQ (prefix, std::string ("[2025-03-07 14:05:09.") + GetParam().expectedTail);
}

INSTANTIATE_TEST_SUITE_P (Logger, LoggerPrefix, testing::Values (
    PrefixCase { "Info", LogLevel::Info,  42,  "042] [INFO ] " },
    PrefixCase { "Warn", LogLevel::Warn,  7,   "007] [WARN ] " },
    PrefixCase { "Error", LogLevel::Error, 999, "999] [ERROR] " },
    PrefixCase { "Debug", LogLevel::Debug, 0,   "000] [DEBUG] " },
    PrefixCase { "UnknownLevel", static_cast<LogLevel> (9), 100, "100] [???? ] " }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Logger, ChoosesTempThenTmpThenTheCurrentDirectory)
{
    const auto sep = std::string (1, juce::File::getSeparatorChar());
    EXPECT_EQ (Logger::chooseLogFilePath ("/a", "/b"), "/a" + sep + "quillmere.log");
    EXPECT_EQ (Logger::chooseLogFilePath (nullptr, "/b"), "/b" + sep + "quillmere.log");
    EXPECT_EQ (Logger::chooseLogFilePath (nullptr, nullptr), "." + sep + "quillmere.log");
    EXPECT_EQ (Logger::chooseLogFilePath ("", "/b"), sep + "quillmere.log") << "a set but empty TEMP is used as it is";
}

/** Runs the probe executable with TEMP pointing at a folder of our own. */
class LoggerProcess : public testing::Test
{
protected:
    const testsupport::TempFolder tempFolder;
    const juce::File dir = tempFolder.root;

    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }

    int runProbe (const juce::File& temp, int threads, int lines, const juce::String& extraLine = {})
    {
        juce::ChildProcess child;
        if (! startProbe (child, temp, threads, lines, extraLine))
            return -1;
        child.waitForProcessToFinish (60000);
        return static_cast<int> (child.getExitCode());
    }

    static bool startProbe (juce::ChildProcess& child, const juce::File& temp, int threads, int lines,
                            const juce::String& extraLine = {}, const juce::File& startFile = {})
    {
        // TEMP reaches the child through the environment it inherits; on
        // Windows set wide, so a name the code page cannot hold gets there.
       #if JUCE_WINDOWS
        _wputenv_s (L"TEMP", temp.getFullPathName().toWideCharPointer());
       #else
        setenv ("TEMP", temp.getFullPathName().toRawUTF8(), 1);
       #endif
        juce::StringArray args { LOGGER_PROBE_PATH, juce::String (threads), juce::String (lines) };
        if (extraLine.isNotEmpty())
            args.add (extraLine);
        else if (startFile != juce::File())
            args.add ("--wait-for=" + startFile.getFullPathName());
        return child.start (args, 0);
    }

    juce::StringArray readLines() const { return readLines (dir); }

    /** Waits, a bounded time, until the log holds at least count lines. */
    bool waitForLines (int count) const
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        while (readLines().size() < count && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (5);
        return readLines().size() >= count;
    }

    static juce::StringArray readLines (const juce::File& folder)
    {
        const auto text = folder.getChildFile ("quillmere.log").loadFileAsString();
        juce::StringArray lines;
        lines.addTokens (text, "\n", "");
        lines.removeEmptyStrings();
        return lines;
    }
};

TEST_F (LoggerProcess, ProcessWritesFirstAndLastLinesWithCrLfAndWholeOrderedLines)
{
    ASSERT_EQ (runProbe (dir, 8, 50), 0);

    const auto lines = readLines();
    ASSERT_EQ (lines.size(), 1 + 8 * 50 + 2 + 1);

    const std::regex stamped (R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[(DEBUG|INFO |WARN |ERROR)\] .*\r$)");
    EXPECT_TRUE (lines[0].endsWith ("[INFO ] === Logger initialized ===\r"));
    EXPECT_TRUE (lines[lines.size() - 1].endsWith ("[INFO ] === Logger shutdown ===\r"));

    juce::String previousStamp;
    for (const auto& line : lines)
    {
        if (line == "lines\r")
            continue; // the second half of a text with a line break: no time stamp, by design

        ASSERT_TRUE (std::regex_match (line.toStdString(), stamped)) << line;
        const auto stamp = line.substring (1, 24);
        EXPECT_GE (stamp.compare (previousStamp), 0) << "lines stand in time order";
        previousStamp = stamp;
    }
    EXPECT_TRUE (lines.contains ("lines\r"));
}

TEST_F (LoggerProcess, SecondProcessAppendsToTheSameFile)
{
    ASSERT_EQ (runProbe (dir, 1, 1), 0);
    ASSERT_EQ (runProbe (dir, 1, 1), 0);

    int initialised = 0;
    for (const auto& line : readLines())
        initialised += line.contains ("=== Logger initialized ===") ? 1 : 0;
    EXPECT_EQ (initialised, 2);
}

TEST_F (LoggerProcess, TheLogCanBeDeletedWhileAProcessHasItOpen)
{
    // An account deletion removes the log while a host has it open: the file
    // is shared for deletion too, so the deletion is not refused.
    const auto go = dir.getChildFile ("go");
    juce::ChildProcess probe;
    ASSERT_TRUE (startProbe (probe, dir, 1, 1, {}, go));
    ASSERT_TRUE (waitForLines (1));

    EXPECT_TRUE (dir.getChildFile ("quillmere.log").deleteFile());

    ASSERT_TRUE (go.create().wasOk());
    ASSERT_TRUE (probe.waitForProcessToFinish (60000));
    EXPECT_EQ (probe.getExitCode(), 0u);
}

#if ! JUCE_WINDOWS
// Wine makes a write through an append-only handle in two steps (the end of
// the file, then a write there), so under it two processes still write over
// each other's lines; Windows appends in one step. The case runs where the
// system's own append does.
TEST_F (LoggerProcess, TwoProcessesAppendingAtOnceKeepEveryLineWhole)
{
    // Two hosts writing at the same time: every line of both lands at the end
    // of the file, none written over by the other's.
    constexpr int threads = 4, lines = 1000;
    const auto go = dir.getChildFile ("go");
    juce::ChildProcess first, second;
    ASSERT_TRUE (startProbe (first, dir, threads, lines, {}, go));
    ASSERT_TRUE (startProbe (second, dir, threads, lines, {}, go));

    // Both up (each has written its first line), then both write at once.
    ASSERT_TRUE (waitForLines (2));
    ASSERT_TRUE (go.create().wasOk());

    ASSERT_TRUE (first.waitForProcessToFinish (120000));
    ASSERT_TRUE (second.waitForProcessToFinish (120000));
    ASSERT_EQ (first.getExitCode(), 0u);
    ASSERT_EQ (second.getExitCode(), 0u);

    const auto written = readLines();
    EXPECT_EQ (written.size(), 2 * (1 + threads * lines + 2 + 1));

    const std::regex stamped (R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[(INFO |WARN )\] .*\r$)");
    int broken = 0;
    for (const auto& line : written)
        if (line != "lines\r" && ! std::regex_match (line.toStdString(), stamped))
            ++broken;
    EXPECT_EQ (broken, 0);
}
#endif

TEST_F (LoggerProcess, TempFolderNamedOutsideTheCodePageGetsTheLog)
{
    // "é" and "日本": no 8-bit Windows code page holds both.
    const auto folder = dir.getChildFile (juce::CharPointer_UTF8 ("log \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"));
    ASSERT_TRUE (folder.createDirectory());

    ASSERT_EQ (runProbe (folder, 1, 2), 0);

    const auto lines = readLines (folder);
    ASSERT_EQ (lines.size(), 6) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].endsWith ("] [INFO ] === Logger initialized ===\r"));
    EXPECT_TRUE (lines[1].endsWith ("] [INFO ] probe thread 0 line 0\r"));
    EXPECT_TRUE (lines[2].endsWith ("] [INFO ] probe thread 0 line 1\r"));
    EXPECT_TRUE (lines[3].endsWith ("] [WARN ] two\r"));
    EXPECT_EQ (lines[4], "lines\r");
    EXPECT_TRUE (lines[5].endsWith ("] [INFO ] === Logger shutdown ===\r"));
}

TEST_F (LoggerProcess, WritesEveryEmailAddressMasked)
{
    ASSERT_EQ (runProbe (dir, 0, 0, "Provider: google, Email: ada.lovelace@example.com, backup ada+2@mail.example.org"), 0);

    const auto lines = readLines();
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (lines[1].endsWith ("] [INFO ] Provider: google, Email: a***@example.com, backup a***@mail.example.org\r"))
        << lines[1];
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("lovelace"));
}

TEST_F (LoggerProcess, MissingTempDirectoryMeansNoFileAndNoFailure)
{
    const auto missing = dir.getChildFile ("does-not-exist");
    EXPECT_EQ (runProbe (missing, 2, 5), 0);
    EXPECT_FALSE (missing.exists());
    EXPECT_FALSE (missing.getChildFile ("quillmere.log").exists());
}
} // namespace
