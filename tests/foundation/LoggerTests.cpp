#include "Logger.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <regex>

namespace
{
struct PrefixCase { LogLevel level; int millis; const char* expectedTail; };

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
    PrefixCase { LogLevel::Info,  42,  "042] [INFO ] " },
    PrefixCase { LogLevel::Warn,  7,   "007] [WARN ] " },
    PrefixCase { LogLevel::Error, 999, "999] [ERROR] " },
    PrefixCase { LogLevel::Debug, 0,   "000] [DEBUG] " },
    PrefixCase { static_cast<LogLevel> (9), 100, "100] [???? ] " }));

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

    int runProbe (const juce::File& temp, int threads, int lines)
    {
        // TEMP reaches the child through the environment it inherits.
       #if JUCE_WINDOWS
        _putenv_s ("TEMP", temp.getFullPathName().toRawUTF8());
       #else
        setenv ("TEMP", temp.getFullPathName().toRawUTF8(), 1);
       #endif
        juce::ChildProcess child;
        const juce::StringArray args { LOGGER_PROBE_PATH, juce::String (threads), juce::String (lines) };
        if (! child.start (args, 0))
            return -1;
        child.waitForProcessToFinish (60000);
        return static_cast<int> (child.getExitCode());
    }

    juce::StringArray readLines() const
    {
        const auto text = dir.getChildFile ("quillmere.log").loadFileAsString();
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

TEST_F (LoggerProcess, MissingTempDirectoryMeansNoFileAndNoFailure)
{
    const auto missing = dir.getChildFile ("does-not-exist");
    EXPECT_EQ (runProbe (missing, 2, 5), 0);
    EXPECT_FALSE (missing.exists());
    EXPECT_FALSE (missing.getChildFile ("quillmere.log").exists());
}
} // namespace
