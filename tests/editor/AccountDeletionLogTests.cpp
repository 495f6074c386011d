// The account deletion's clean-up in a process of its own, with the Logger's
// own file as the log file, as the plug-in runs it: the file goes on every
// system, and where it cannot go the clean-up says so.

#include "Environment.h"
#include "LogReader.h"
#include "TempFolder.h"

#if JUCE_WINDOWS
 #include "LogFileAccess.h"
#endif

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
class AccountDeletionLog : public testing::Test
{
protected:
    const testsupport::TempFolder temp;
    const juce::File logFile = temp.root.getChildFile ("quillmere.log");

    void SetUp() override { ASSERT_TRUE (temp.root.createDirectory()); }

    /** Runs the probe with TEMP naming the temporary folder; its exit code. */
    int runProbe()
    {
        // This process's own log stays where it is: its Logger chose its file
        // at its first line.
        const auto previous = juce::SystemStats::getEnvironmentVariable ("TEMP", {});
        testsupport::setEnvironment ("TEMP", temp.root.getFullPathName());

        juce::ChildProcess child;
        const bool started = child.start (juce::StringArray { ACCOUNT_CLEANUP_PROBE_PATH }, 0);
        if (started)
            child.waitForProcessToFinish (60000);

        testsupport::setEnvironment ("TEMP", previous);
        return started ? static_cast<int> (child.getExitCode()) : -1;
    }

    std::vector<std::string> logLines() const
    {
        return testsupport::logLinesOf (logFile.loadFileAsString().toStdString());
    }

    static bool has (const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find (lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F (AccountDeletionLog, DeletesTheLoggersOwnFileAndTheLinesAfterItStartANewOne)
{
    ASSERT_EQ (runProbe(), 0);

    EXPECT_FALSE (temp.root.getChildFile ("app-data").exists());

    // Nothing of the process before the deletion is left: the file there now
    // begins with the clean-up's own line, without the process's first line.
    ASSERT_TRUE (logFile.existsAsFile()) << "the lines after the deletion land in a new file";
    const auto lines = logLines();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.front(), "[INFO ] Deleted log file") << logFile.loadFileAsString();
    EXPECT_EQ (lines.back(), "[INFO ] === Logger shutdown ===");
    EXPECT_FALSE (has (lines, "[INFO ] Account cleanup probe started"));
    EXPECT_FALSE (has (lines, "[INFO ] === Logger initialized ==="));
}

#if JUCE_WINDOWS
// Only Windows refuses to delete a file that another process holds open.
TEST_F (AccountDeletionLog, LogFileAnotherHostHoldsOpenStaysAndTheCleanUpSaysSo)
{
    // Held as another host's Logger holds it.
    std::unique_ptr<std::FILE, int (*) (std::FILE*)> held (platform::openForAppending (logFile.getFullPathName().toStdString()),
                                                            &std::fclose);
    ASSERT_NE (held, nullptr);

    ASSERT_EQ (runProbe(), 0);

    const auto lines = logLines();
    EXPECT_TRUE (has (lines, "[INFO ] Account cleanup probe started")) << logFile.loadFileAsString();
    EXPECT_TRUE (has (lines, "[WARN ] Could not delete log file"));
    EXPECT_FALSE (has (lines, "[INFO ] Deleted log file"));
}
#endif
} // namespace
