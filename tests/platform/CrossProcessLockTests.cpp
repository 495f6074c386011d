// The lock by name: within one process, across processes, and after a
// holder's process ended without letting go.

#include "CrossProcessLock.h"
#include "PollUntil.h"
#include "UnmakeableLocks.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#if ! defined (_WIN32)
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace crossprocesslocktests
{
using platform::CrossProcessLock;
using namespace std::chrono_literals;

using testsupport::pollUntil;

namespace
{
// Each call adds a new random Uuid, so no two tests or runs share a name or meet a lock left over
// from another.
std::string uniqueName (const char* what)
{
    return std::string ("test-") + what + "-" + juce::Uuid().toString().toStdString();
}

juce::File holderProgram()
{
    // The path comes from the CROSS_PROCESS_LOCK_HOLDER_PATH macro, which must be defined when
    // this file is compiled.
    return juce::File (CROSS_PROCESS_LOCK_HOLDER_PATH);
}
} // namespace

TEST (CrossProcessLock, ASecondHolderWaitsUntilTheFirstLetsGo)
{
    const auto name = uniqueName ("threads");
    auto first = CrossProcessLock::acquire (name, 1s);
    ASSERT_NE (first, nullptr);

    // With the name held, a 50 ms wait must come back empty rather than block, so acquire gives up
    // at its time-out.
    EXPECT_EQ (CrossProcessLock::acquire (name, 50ms), nullptr) << "the same name taken twice at once";
    // The lock taken here lives only until the end of the statement, as its unique_ptr is a
    // temporary.
    EXPECT_NE (CrossProcessLock::acquire (uniqueName ("other"), 50ms), nullptr) << "another name is another lock";

    std::atomic<bool> secondTook { false };
    std::thread second ([&]
    {
        auto lock = CrossProcessLock::acquire (name, 10s);
        secondTook = (lock != nullptr);
    });

    // After 100 ms the second thread's acquire, allowed 10 s, has not yet returned, so secondTook
    // is still false.
    std::this_thread::sleep_for (100ms);
    EXPECT_FALSE (secondTook.load());
    // Dropping the unique_ptr lets go of the lock, and the other thread's wait then ends with it.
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
    // The predicate turns true after about 300 ms; a null return well inside 5 s shows the stop
    // ended the 30 s wait.
    EXPECT_EQ (CrossProcessLock::acquireUnless (name, 30s, [&] { return stop.load(); }), nullptr);
    EXPECT_LT (std::chrono::steady_clock::now() - start, 5s) << "the stop ends a wait of 30 s";
    stopper.join();

    std::thread releaser ([&] { std::this_thread::sleep_for (300ms); first.reset(); });
    // The predicate never stops the wait here, so success shows a waiting acquireUnless takes the
    // lock once the releaser frees it.
    EXPECT_NE (CrossProcessLock::acquireUnless (name, 30s, [] { return false; }), nullptr);
    releaser.join();
}

TEST (CrossProcessLock, ALockIsReleasedOnAnotherThreadThanTheOneThatTookIt)
{
    // The taking thread lives on until after the release: a lock that only
    // its taking thread could let go would still be held then (a mutex that
    // a thread ending lets go of would not show it).
    const auto name = uniqueName ("handover");
    std::unique_ptr<CrossProcessLock> lock;
    std::promise<void> released;
    std::promise<void> taken;
    std::thread taker ([&]
    {
        lock = CrossProcessLock::acquire (name, 1s);
        taken.set_value();
        // The taker blocks here, so it is still alive when the main thread resets the lock.
        released.get_future().wait();
    });
    taken.get_future().wait();
    ASSERT_NE (lock, nullptr);

    lock.reset();
    std::unique_ptr<CrossProcessLock> third;
    // A third thread asks, so neither the taking thread nor the releasing one is the thread that
    // takes it again.
    std::thread other ([&] { third = CrossProcessLock::acquire (name, 200ms); });
    other.join();
    // The taker is let go only after the third attempt, so its end cannot be what freed the lock.
    released.set_value();
    taker.join();
    EXPECT_NE (third, nullptr) << "the lock stayed held after its release on another thread";
}

TEST (CrossProcessLock, ALockThatCannotBeMadeIsToldFromOneHeldByAnotherAndIsNotWaitedFor)
{
    platformtest::UnmakeableLocks unmakeableLocks;
    const auto unmakeable = unmakeableLocks.getPrefix() + "lock";
    unmakeableLocks.block (unmakeable);

    const auto busy = uniqueName ("busy");
    auto holder = CrossProcessLock::acquire (busy, 1s);
    ASSERT_NE (holder, nullptr);
    // tryAcquire reports why it failed, so a lock held elsewhere is told apart from one that
    // cannot be made.
    EXPECT_EQ (CrossProcessLock::tryAcquire (busy, 50ms).failure, CrossProcessLock::Failure::heldByAnother);

    const auto made = CrossProcessLock::tryAcquire (uniqueName ("free"), 50ms);
    EXPECT_EQ (made.failure, CrossProcessLock::Failure::none);
    EXPECT_NE (made.lock, nullptr);

    const auto refused = CrossProcessLock::tryAcquire (unmakeable, 50ms);
    EXPECT_EQ (refused.failure, CrossProcessLock::Failure::cannotMake);
    EXPECT_EQ (refused.lock, nullptr);

    // Waiting in turns for a lock that cannot be made would spin (a thread
    // each turn on Windows) for the whole time-out: it ends at once.
    int turns = 0;
    const auto start = std::chrono::steady_clock::now();
    // The predicate counts its calls; a wait that ends at once calls it at most once.
    const auto waited = CrossProcessLock::tryAcquireUnless (unmakeable, 5s, [&turns] { ++turns; return false; });
    EXPECT_EQ (waited.failure, CrossProcessLock::Failure::cannotMake);
    EXPECT_LT (std::chrono::steady_clock::now() - start, 1s) << "the wait went on for a lock that cannot be made";
    EXPECT_LE (turns, 1);
}

TEST (CrossProcessLock, AnotherProcessHoldsItUntilItEndsWithoutLettingGo)
{
    const auto name = uniqueName ("process");
    const juce::TemporaryFile marker;
    juce::ChildProcess holder;
    ASSERT_TRUE (holderProgram().existsAsFile()) << holderProgram().getFullPathName();
    // The holder gets the lock name, the marker path and a hold of 1500 ms; stream flags of 0 mean
    // none of its output is read.
    ASSERT_TRUE (holder.start (juce::StringArray { holderProgram().getFullPathName(), juce::String (name),
                                                   marker.getFile().getFullPathName(), "1500" },
                               0));

    // The holder creates the marker only after it took the lock, so every check after this runs
    // while the child holds it.
    ASSERT_TRUE (pollUntil ([&] { return marker.getFile().existsAsFile(); }, 20s)) << "the holder never took the lock";
    EXPECT_EQ (CrossProcessLock::acquire (name, 100ms), nullptr) << "taken while the other process holds it";

    const auto asked = std::chrono::steady_clock::now();
    // The holder ends with _Exit without freeing the lock; this 20 s wait succeeds only if the
    // lock is freed when its process ends.
    auto lock = CrossProcessLock::acquire (name, 20s);
    EXPECT_NE (lock, nullptr) << "never released by the holder's end";
    // A wait of more than 300 ms shows the lock came free at the holder's end.
    EXPECT_GT (std::chrono::steady_clock::now() - asked, 300ms) << "taken before the holder ended";
    // Reaps the child so it does not outlive the test.
    holder.waitForProcessToFinish (20000);
}

#if ! defined (_WIN32)
namespace
{
/** Sets or (null) unsets an environment variable until the end of the scope. */
class ScopedVariable
{
public:
    ScopedVariable (const char* name, const char* value) : name (name)
    {
        // The value is copied before setenv or unsetenv runs, since the pointer getenv returns may
        // not stay valid after either.
        if (const auto* was = std::getenv (name))
            before = was;
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (before.has_value())
            ::setenv (name, before->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; every use here passes a
    // string literal.
    const char* name;
    std::optional<std::string> before;
};
} // namespace

TEST (CrossProcessLock, WithoutARuntimeFolderTheLocksLiveInAFolderOfTheUsersOwnNotInASharedOne)
{
    // Another local user may have made the shared folder first, open to
    // everyone: the locks must work all the same, and never be taken there.
    const auto shared = juce::File ("/tmp/quillmere-locks-" + juce::String (static_cast<int> (::getuid())));
    // madeHere is true only when this test created the folder, so only then is it opened to
    // everyone and deleted at the end; a folder that already existed is left as it was.
    const bool madeHere = ! shared.exists() && shared.createDirectory();
    if (madeHere)
        ::chmod (shared.getFullPathName().toRawUTF8(), 0777);

    const juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory());
    {
        const ScopedVariable runtime ("XDG_RUNTIME_DIR", nullptr);
        const ScopedVariable config ("XDG_CONFIG_HOME", nullptr);
        // With both XDG variables unset and HOME pointing at a new temporary folder, the lock has
        // to find a folder under that HOME.
        const ScopedVariable homeVariable ("HOME", home.getFile().getFullPathName().toRawUTF8());

        const auto name = uniqueName ("own-folder");
        auto lock = CrossProcessLock::acquire (name, 1s);
        EXPECT_NE (lock, nullptr) << "no lock without a runtime folder";
        EXPECT_EQ (CrossProcessLock::tryAcquire (name, 50ms).failure, CrossProcessLock::Failure::heldByAnother);

        // Looked up while the variables are still changed, so it resolves under the temporary
        // HOME.
        const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("quillmere-locks");
        EXPECT_TRUE (folder.isAChildOf (home.getFile())) << folder.getFullPathName();
        EXPECT_TRUE (folder.getChildFile (name + ".lock").existsAsFile()) << "the lock file is elsewhere";
        struct stat info {};
        ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
        // Masking with 0777 keeps only the permission bits; 0700 means the owner alone may read,
        // write or enter.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << "the folder is open to others";
        EXPECT_FALSE (shared.getChildFile (name + ".lock").exists()) << "taken in the shared folder";
    }

    // Runs after the inner block, so the lock is already released and the environment restored.
    home.getFile().deleteRecursively();
    if (madeHere)
        shared.deleteRecursively();
}
#endif

TEST (CrossProcessLock, NamesKeepOnlyPlainCharacters)
{
    EXPECT_EQ (platform::crossProcessLockName ("credential-google.v1_x"), "credential-google.v1_x");
    // As these cases show, '/', space, '\\' and ':' each become '_' while letters, digits, '.',
    // '-' and '_' stay.
    EXPECT_EQ (platform::crossProcessLockName ("../a b\\c:d"), ".._a_b_c_d");
    // An empty name becomes a single '_', so a lock name is never empty.
    EXPECT_EQ (platform::crossProcessLockName (""), "_");
}
} // namespace crossprocesslocktests
