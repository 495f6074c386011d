// The demo's stand-in browser (tools/demo): started by the sign-in the way a
// demo build starts it, and run by hand on good and bad addresses.

#include "BrowserLauncher.h"
#include "GoogleOAuth.h"
#include "MessagePump.h"
#include "ProgramBrowser.h"
#include "StandInSignIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>

#include <pthread.h>

namespace demobrowsertests
{
namespace
{
using namespace std::chrono_literals;

const juce::String demoBrowser = DEMO_BROWSER_PATH;

/** What the demo browser printed and how it ended. */
struct Run
{
    bool ended = false;
    int exitCode = -1;
    std::string printed;
};

/** Runs the demo browser on one address with the message loop going, so the
    sign-in it talks to can answer. */
Run runDemoBrowser (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    Run run;
    juce::StringArray command { demoBrowser };
    command.addArray (arguments);
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return run;

    run.ended = testsupport::pumpUntil ([&] { return ! process.isRunning(); }, 30s);
    if (! run.ended)
    {
        process.kill();
        process.waitForProcessToFinish (10000);
        return run;
    }
    run.exitCode = static_cast<int> (process.getExitCode());
    run.printed = process.readAllProcessOutput().toStdString();
    return run;
}

class DemoBrowser : public authtests::StandInSignIn {};

struct DemoProvider
{
    const char* name;
    OAuthProvider provider;
};

void PrintTo (const DemoProvider& c, std::ostream* os) { *os << c.name; }

class DemoBrowserSignIn : public DemoBrowser, public testing::WithParamInterface<DemoProvider> {};

// Each of the sign-in screen's four buttons, as the demo runs it.
TEST_P (DemoBrowserSignIn, StartedAsTheBrowserItCompletesTheSignIn)
{
    nextUserIs ("ada@example.test", "1001");
    // On the sign-in's thread for the browser's start.
    const auto launches = std::make_shared<std::atomic<int>> (0);
    auth::setBrowserLauncherForTesting ([launches, launcher = auth::programAsBrowser (demoBrowser.toStdString())]
                                        (const std::string& url)
    {
        ++*launches;
        const auto started = std::chrono::steady_clock::now();
        const auto launched = launcher (url);
        EXPECT_LT (std::chrono::steady_clock::now() - started, 2s) << "the launcher waited for the program";
        return launched;
    });
    const auto provider = createOAuthManager (GetParam().provider);

    const auto result = signIn (*provider);

    EXPECT_EQ (launches->load(), 1);
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.email, "ada@example.test");
    EXPECT_EQ (result.userId, "1001");
}

INSTANTIATE_TEST_SUITE_P (Auth, DemoBrowserSignIn, testing::Values (
    DemoProvider { "Google", OAuthProvider::google },
    DemoProvider { "Microsoft", OAuthProvider::microsoft },
    DemoProvider { "GitHub", OAuthProvider::github },
    DemoProvider { "Discord", OAuthProvider::discord }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DemoBrowser, PrintsTheResultPagesTitle)
{
    // Noted on the sign-in's thread for the browser's start.
    struct Noted
    {
        std::mutex mutex;
        std::string address;
    };
    const auto noted = std::make_shared<Noted>();
    auth::setBrowserLauncherForTesting ([noted] (const std::string& url)
    {
        const std::scoped_lock lock (noted->mutex);
        noted->address = url;
        return true;
    });
    GoogleOAuth google;
    authtests::Outcome outcome;
    google.authenticate (outcome.callback());
    std::string address;
    ASSERT_TRUE (testsupport::pumpUntil ([&]
    {
        const std::scoped_lock lock (noted->mutex);
        address = noted->address;
        return ! address.empty();
    }));

    const auto run = runDemoBrowser ({ juce::String (address) });

    ASSERT_TRUE (run.ended);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.printed, "Sign-in Complete\n");
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return outcome.calls > 0; }, 20s));
    EXPECT_TRUE (outcome.result.success) << outcome.result.errorMessage;
}

struct RefusedAddress
{
    const char* name;
    std::string address;   // "" for no argument at all
};

void PrintTo (const RefusedAddress& c, std::ostream* os) { *os << c.name; }

class DemoBrowserRefuses : public DemoBrowser, public testing::WithParamInterface<RefusedAddress> {};

TEST_P (DemoBrowserRefuses, AndEndsWithAFailure)
{
    const auto& address = GetParam().address;
    const auto run = runDemoBrowser (address.empty() ? juce::StringArray() : juce::StringArray { juce::String (address) });

    ASSERT_TRUE (run.ended);
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.printed.empty()) << run.printed;
}

// The stand-in's address comes from the environment ctest sets.
std::string standIn (const std::string& path)
{
    return juce::SystemStats::getEnvironmentVariable ("QM_BACKEND_URL", {}).toStdString() + path;
}

INSTANTIATE_TEST_SUITE_P (Auth, DemoBrowserRefuses, testing::Values (
    RefusedAddress { "NoAddress", "" },
    RefusedAddress { "NotOnLoopback", "https://accounts.example.test/o/oauth2/v2/auth" },
    RefusedAddress { "NothingListening", "http://127.0.0.1:1/auth" },
    RefusedAddress { "NoRedirect", standIn ("/google/no-such-page") }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProgramAsBrowser, AMissingProgramIsAFailedLaunch)
{
    const auto launcher = auth::programAsBrowser ("/nonexistent/quillmere-demo-browser");
    EXPECT_FALSE (launcher ("http://127.0.0.1:1/"));
}

// A copy of the host's process (fork) holds every other thread's page faults,
// the message thread's among them, while the page tables are copied, and
// makes each page they write afterwards a copy until the program has started.
std::atomic<int> processCopies { 0 };

TEST (ProgramAsBrowser, StartsTheProgramWithoutCopyingTheHostsProcess)
{
    static std::once_flag counting;
    std::call_once (counting, [] { pthread_atfork ([] { ++processCopies; }, nullptr, nullptr); });
    const auto copiesBefore = processCopies.load();

    // Nothing listens there: the demo browser ends at once with a failure.
    const auto launcher = auth::programAsBrowser (demoBrowser.toStdString());
    EXPECT_TRUE (launcher ("http://127.0.0.1:1/"));

    EXPECT_EQ (processCopies.load(), copiesBefore);
}
} // namespace
} // namespace demobrowsertests
