// The registry of the module's threads and its drain at unload: every thread
// is asked to stop and joined within a bound, a thread that cannot be stopped
// is let go without holding the unload up, and nothing new starts meanwhile.
// Then the drain against real requests and a warm-up ping that a server
// never answers.

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "LogReader.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "ModuleThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace modulethreadstests
{
namespace
{
using namespace std::chrono_literals;
using backend::ModuleThreads;
using backendtests::LoopbackHttpServer;
using testsupport::pumpUntil;
using Clock = std::chrono::steady_clock;

/** A gate a test thread waits at until it is opened. */
class Gate
{
public:
    void open()
    {
        {
            const std::scoped_lock lock (mutex);
            opened = true;
        }
        changed.notify_all();
    }

    void wait()
    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

bool waitUntilNoneRuns (std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (ModuleThreads::getInstance().getRunningCount() > 0)
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class ModuleThreadsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (waitUntilNoneRuns (10s)) << "threads of an earlier test still run"; }

    ModuleThreads& threads = ModuleThreads::getInstance();
};

TEST_F (ModuleThreadsTest, DrainStopsEveryThreadAndJoinsItWithinTheBound)
{
    constexpr int count = 3;
    Gate gates[count];
    std::atomic<int> stopsSent { 0 }, bodiesEnded { 0 };

    for (auto& gate : gates)
        ASSERT_TRUE (threads.start ([&gate, &bodiesEnded] { gate.wait(); ++bodiesEnded; },
                                    [&gate, &stopsSent] { ++stopsSent; gate.open(); }));
    EXPECT_EQ (threads.getRunningCount(), count);

    const auto started = Clock::now();
    EXPECT_EQ (threads.drain (2s), 0);
    EXPECT_LT (Clock::now() - started, 1s);

    EXPECT_EQ (stopsSent.load(), count);
    EXPECT_EQ (bodiesEnded.load(), count); // joined: every body has returned
    EXPECT_EQ (threads.getRunningCount(), 0);
}

TEST_F (ModuleThreadsTest, AThreadThatIgnoresItsStopIsLetGoAfterTheBound)
{
    Gate stuck;
    std::atomic<bool> ended { false };
    ASSERT_TRUE (threads.start ([&] { stuck.wait(); ended = true; }, [] {}));

    const auto started = Clock::now();
    EXPECT_EQ (threads.drain (300ms), 1);
    const auto drainTime = Clock::now() - started;
    EXPECT_GE (drainTime, 300ms);
    EXPECT_LT (drainTime, 1500ms);

    // It is still listed, and ends normally once its call returns.
    EXPECT_EQ (threads.getRunningCount(), 1);
    stuck.open();
    EXPECT_TRUE (waitUntilNoneRuns (5s));
    EXPECT_TRUE (ended);
}

TEST_F (ModuleThreadsTest, NothingStartsWhileADrainRunsButStartsAgainAfterwards)
{
    Gate gate;
    std::atomic<bool> lateBodyRan { false };
    bool startedDuringDrain = true;

    ASSERT_TRUE (threads.start ([&] { gate.wait(); },
                                [&]
                                {
                                    startedDuringDrain = threads.start ([&] { lateBodyRan = true; }, {});
                                    gate.open();
                                }));
    EXPECT_EQ (threads.drain (2s), 0);
    EXPECT_FALSE (startedDuringDrain);
    EXPECT_FALSE (lateBodyRan);

    std::atomic<bool> ran { false };
    ASSERT_TRUE (threads.start ([&] { ran = true; }, {}));
    EXPECT_TRUE (waitUntilNoneRuns (5s));
    EXPECT_TRUE (ran);
}

TEST_F (ModuleThreadsTest, AnExceptionEndsOnlyTheThreadThatThrewItAndIsSaidInTheLog)
{
    const testsupport::LogReader log;
    ASSERT_TRUE (threads.start ([] { throw std::runtime_error ("lost"); }, {}));
    EXPECT_TRUE (waitUntilNoneRuns (5s));
    EXPECT_EQ (threads.drain (1s), 0);
    EXPECT_EQ (log.count ("[ERROR] Module thread: its body ended by an exception: lost"), 1);
}

//==============================================================================
class ModuleDrain : public ModuleThreadsTest
{
protected:
    ~ModuleDrain() override { backend::setBaseUrlForTesting ({}); }

    juce::ScopedJuceInitialiser_GUI juceInit;
};

TEST_F (ModuleDrain, AbortsRequestsAndAWarmUpPingAServerNeverAnswersWithinTheBound)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::holdUntilReleased }; });
    backend::setBaseUrlForTesting (server.getBaseUrl());

    int callbacks = 0;
    const auto report = [&] (BackendClient& client)
    {
        client.updateStorageUsage ("google", "tok", 1.0, [&] (const auto&) { ++callbacks; }, [&] (const auto&) { ++callbacks; });
    };

    // One client still open (a host that unloads with an editor open), one
    // already closed with its request still running, and a warm-up ping.
    auto openClient = std::make_shared<BackendClient>();
    auto closedClient = std::make_shared<BackendClient>();
    report (*openClient);
    report (*closedClient);
    openClient->warmUp();
    ASSERT_TRUE (pumpUntil ([&] { return server.getHeldCount() == 3; }));
    closedClient.reset();

    const auto started = Clock::now();
    const int stuck = ModuleThreads::getInstance().drain (2s);
    const auto drainTime = Clock::now() - started;
    std::printf ("drain with three calls a server never answers: %.1f ms, %d thread(s) let go\n",
                 std::chrono::duration<double, std::milli> (drainTime).count(), stuck);
    EXPECT_LT (drainTime, 2500ms);

   #if ! JUCE_WINDOWS
    // curl's transfers are aborted: every thread has ended and been joined.
    EXPECT_EQ (stuck, 0);
    EXPECT_EQ (ModuleThreads::getInstance().getRunningCount(), 0);
   #endif

    // Where a blocked call cannot be aborted (WinINet under Wine) the thread
    // was let go; it ends once the server answers.
    server.releaseHeld();
    EXPECT_TRUE (waitUntilNoneRuns (40s));

    // The open client's pool is closed: later requests are ignored, and the
    // client still goes without trouble.
    // The open client's own request ends in one callback (aborted: "no
    // answer"; or the late answer where nothing could abort it); the closed
    // client's answer reaches nobody.
    report (*openClient);
    testsupport::pumpFor (300ms);
    openClient.reset();
    EXPECT_EQ (callbacks, 1);
}
} // namespace
} // namespace modulethreadstests
