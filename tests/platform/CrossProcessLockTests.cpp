// The lock by name: within one process, across processes, and after a
// holder's process ended without letting go.

#include "CrossProcessLock.h"
#include "PollUntil.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::CrossProcessLock;
using namespace std::chrono_literals;

using testsupport::pollUntil;

namespace
{
std::string uniqueName (const char* what)
{
    return std::string ("test-") + what + "-" + juce::Uuid().toString().toStdString();
}

juce::File holderProgram()
{
    return juce::File (CROSS_PROCESS_LOCK_HOLDER_PATH);
}
} // namespace

TEST (CrossProcessLock, ASecondHolderWaitsUntilTheFirstLetsGo)
{
    const auto name = uniqueName ("threads");
    auto first = CrossProcessLock::acquire (name, 1s);
    ASSERT_NE (first, nullptr);

    EXPECT_EQ (CrossProcessLock::acquire (name, 50ms), nullptr) << "the same name taken twice at once";
    EXPECT_NE (CrossProcessLock::acquire (uniqueName ("other"), 50ms), nullptr) << "another name is another lock";

    std::atomic<bool> secondTook { false };
    std::thread second ([&]
    {
        auto lock = CrossProcessLock::acquire (name, 10s);
        secondTook = (lock != nullptr);
    });

    std::this_thread::sleep_for (100ms);
    EXPECT_FALSE (secondTook.load());
    first.reset(); // released on this thread, taken on the other
    second.join();
    EXPECT_TRUE (secondTook.load());
}

TEST (CrossProcessLock, AWaitInTurnsEndsWhenStoppedOrWhenTheLockComesFree)
{
    const auto name = uniqueName ("turns");
    auto first = CrossProcessLock::acquire (name, 1s);
    ASSERT_NE (first, nullptr);

    std::atomic<bool> stop { false };
    std::thread stopper ([&] { std::this_thread::sleep_for (300ms); stop = true; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (CrossProcessLock::acquireUnless (name, 30s, [&] { return stop.load(); }), nullptr);
    EXPECT_LT (std::chrono::steady_clock::now() - start, 5s) << "the stop ends a wait of 30 s";
    stopper.join();

    std::thread releaser ([&] { std::this_thread::sleep_for (300ms); first.reset(); });
    EXPECT_NE (CrossProcessLock::acquireUnless (name, 30s, [] { return false; }), nullptr);
    releaser.join();
}

TEST (CrossProcessLock, ALockIsReleasedOnAnotherThreadThanTheOneThatTookIt)
{
    const auto name = uniqueName ("handover");
    std::unique_ptr<CrossProcessLock> lock;
    std::thread taker ([&] { lock = CrossProcessLock::acquire (name, 1s); });
    taker.join();
    ASSERT_NE (lock, nullptr);

    lock.reset();
    EXPECT_NE (CrossProcessLock::acquire (name, 1s), nullptr);
}

TEST (CrossProcessLock, AnotherProcessHoldsItUntilItEndsWithoutLettingGo)
{
    const auto name = uniqueName ("process");
    const juce::TemporaryFile marker;
    juce::ChildProcess holder;
    ASSERT_TRUE (holderProgram().existsAsFile()) << holderProgram().getFullPathName();
    ASSERT_TRUE (holder.start (juce::StringArray { holderProgram().getFullPathName(), juce::String (name),
                                                   marker.getFile().getFullPathName(), "1500" },
                               0));

    ASSERT_TRUE (pollUntil ([&] { return marker.getFile().existsAsFile(); }, 20s)) << "the holder never took the lock";
    EXPECT_EQ (CrossProcessLock::acquire (name, 100ms), nullptr) << "taken while the other process holds it";

    const auto asked = std::chrono::steady_clock::now();
    auto lock = CrossProcessLock::acquire (name, 20s);
    EXPECT_NE (lock, nullptr) << "never released by the holder's end";
    EXPECT_GT (std::chrono::steady_clock::now() - asked, 300ms) << "taken before the holder ended";
    holder.waitForProcessToFinish (20000);
}

TEST (CrossProcessLock, NamesKeepOnlyPlainCharacters)
{
    EXPECT_EQ (platform::crossProcessLockName ("credential-google.v1_x"), "credential-google.v1_x");
    EXPECT_EQ (platform::crossProcessLockName ("../a b\\c:d"), ".._a_b_c_d");
    EXPECT_EQ (platform::crossProcessLockName (""), "_");
}
