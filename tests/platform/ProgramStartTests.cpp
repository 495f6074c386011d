// A program started with arguments: each reaches it as it stands, with no
// shell in between; it runs on its own, and its end is seen and collected.

#include "ProgramStart.h"
#include "PollUntil.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <sys/wait.h>
#endif

namespace programstarttests
{
using platform::StartedProgram;
using namespace std::chrono_literals;

using testsupport::pollUntil;

namespace
{
const std::string probe = STARTED_PROGRAM_PROBE_PATH;

/** The probe's output: the arguments it was given, each ended by a zero byte. */
std::vector<std::string> argumentsWritten (const juce::File& output)
{
    juce::MemoryBlock bytes;
    if (! output.loadFileAsData (bytes))
        return { "(no output)" };

    std::vector<std::string> arguments;
    std::string current;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (const auto c = static_cast<char> (bytes[i]); c != '\0')
            current += c;
        else
            arguments.push_back (std::exchange (current, {}));
    }
    return arguments;
}
} // namespace

TEST (StartedProgram, HandsOverEveryArgumentAsItStandsAndSeesTheProgramEnd)
{
    const juce::TemporaryFile output, release;
    const std::vector<std::string> arguments {
        "http://127.0.0.1:8080/callback?code=a&state=b%20c#top",
        "two words",
        "tab\there",
        "",
        R"(say "hi")",
        R"(C:\Program Files\ends in a backslash\)",
        R"(a\\"b\c)",
        "\"",
        R"($HOME `id` $(id) ; | > * %PATH% ^&)",
        "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93",
    };
    std::vector<std::string> probeArguments { output.getFile().getFullPathName().toStdString(),
                                              release.getFile().getFullPathName().toStdString() };
    probeArguments.insert (probeArguments.end(), arguments.begin(), arguments.end());

    auto started = StartedProgram::start (probe, probeArguments);
    ASSERT_NE (started, nullptr);

    // Held by the release file, the probe cannot have ended yet.
    EXPECT_FALSE (started->hasEnded());
    ASSERT_TRUE (release.getFile().create());
    ASSERT_TRUE (pollUntil ([&] { return started->hasEnded(); }, 30s));
    EXPECT_TRUE (started->hasEnded()) << "an ended program stays ended";

    EXPECT_EQ (argumentsWritten (output.getFile()), arguments);

#if ! JUCE_WINDOWS
    // Its exit was collected: this process has no child left, not even a zombie.
    errno = 0;
    EXPECT_EQ (::waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);
#endif
}

TEST (StartedProgram, AProgramThatIsNotThereIsNotStarted)
{
    const juce::TemporaryFile missing;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (const auto& path : { missing.getFile().getFullPathName(), folder.getFullPathName() })
        EXPECT_EQ (StartedProgram::start (path.toStdString(), {}), nullptr) << path;
}
} // namespace programstarttests
