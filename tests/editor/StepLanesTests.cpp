// The lanes the credential steps and the session's files run in: every step
// is answered exactly once, whether it ran, could not start (no thread), or
// met the module's end; at the end the steps the user still needs run, the
// others are answered without running, and the lanes take steps again after.

#include "LogReader.h"
#include "SessionFakes.h"
#include "StepLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace steplanestests
{
namespace
{
using namespace std::chrono_literals;
using AtModuleEnd = StepLanes::AtModuleEnd;

/** What the steps did: which ran, and how often each was answered. */
struct LaneRecord
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> ran;
    std::map<std::string, int> answers;

    StepLanes::Step step (const std::string& name, AtModuleEnd atEnd, std::function<void()> body = {})
    {
        StepLanes::Step s;
        s.atModuleEnd = atEnd;
        s.run = [this, name, body] (const StepLanes::Turn&)
        {
            if (body)
                body();
            const std::scoped_lock lock (mutex);
            ran.push_back (name);
        };
        s.answer = [this, name]
        {
            const std::scoped_lock lock (mutex);
            ++answers[name];
            changed.notify_all();
        };
        return s;
    }

    bool waitForAnswers (std::size_t count)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, 10s, [&] { return answers.size() >= count; });
    }

    /** Until each of these steps was answered: no other step's answer counts. */
    bool waitForAnswersOf (const std::vector<std::string>& names)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, 10s, [&]
        {
            return std::all_of (names.begin(), names.end(), [this] (const std::string& name) { return answers.count (name) != 0; });
        });
    }

    bool didRun (const std::string& name)
    {
        const std::scoped_lock lock (mutex);
        return std::find (ran.begin(), ran.end(), name) != ran.end();
    }
};

struct AnswerCase
{
    const char* name;
    bool threads;           // threads can be started
    bool behindTheEnd;      // posted behind a step the module's end finds running
    AtModuleEnd atEnd;
    bool runs;
};

void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class EveryStep : public testing::TestWithParam<AnswerCase> {};
} // namespace

TEST_P (EveryStep, IsAnsweredExactlyOnce)
{
    const auto& c = GetParam();
    const testsupport::LogReader log;
    StepLanes lanes ("A test step");
    LaneRecord record;

    std::optional<sessiontest::NoModuleThreads> refusing;
    if (! c.threads)
        refusing.emplace();

    std::promise<void> release;
    auto released = release.get_future().share();
    if (c.behindTheEnd)
        lanes.post ("lane", record.step ("running", AtModuleEnd::dropped, [released] { released.wait_for (10s); }));

    lanes.post ("lane", record.step ("step", c.atEnd));

    if (c.behindTheEnd)
    {
        // The running step outlasts the end's deadline: the end returns
        // then, and what follows in the lane still gets its answer.
        const auto started = std::chrono::steady_clock::now();
        lanes.endAtModuleEnd (started + 300ms);
        EXPECT_LT (std::chrono::steady_clock::now() - started, 5s) << "the end waited past its deadline";
        release.set_value();
    }

    ASSERT_TRUE (record.waitForAnswers (c.behindTheEnd ? 2 : 1)) << "a step was never answered";
    std::this_thread::sleep_for (50ms);
    EXPECT_EQ (record.didRun ("step"), c.runs);
    const std::scoped_lock lock (record.mutex);
    EXPECT_EQ (record.answers["step"], 1);
    if (! c.threads)
    {
        EXPECT_EQ (log.count ("A test step could not be started: no thread is available"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, EveryStep, testing::Values (
    AnswerCase { "ThatRuns",                                  true,  false, AtModuleEnd::dropped, true },
    AnswerCase { "WithoutAThread",                            false, false, AtModuleEnd::runs,    false },
    AnswerCase { "DroppedAtTheModulesEndWhileItWaits",        true,  true,  AtModuleEnd::dropped, false },
    AnswerCase { "NeededAtTheModulesEndWhileItWaits",         true,  true,  AtModuleEnd::runs,    true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (StepLanes, AThrowingStepIsLoggedAndAnsweredAndTheNextOneRuns)
{
    const testsupport::LogReader log;
    StepLanes lanes ("A test step");
    LaneRecord record;

    lanes.post ("lane", record.step ("throws", AtModuleEnd::dropped, [] { throw std::runtime_error ("refused"); }));
    lanes.post ("lane", record.step ("next", AtModuleEnd::dropped));

    ASSERT_TRUE (record.waitForAnswers (2)) << "a step was never answered";
    EXPECT_TRUE (record.didRun ("next"));
    EXPECT_EQ (log.count ("A test step failed unexpectedly"), 1);
    const std::scoped_lock lock (record.mutex);
    EXPECT_EQ (record.answers["throws"], 1);
    EXPECT_EQ (record.answers["next"], 1);
}

TEST (StepLanes, AfterTheModulesEndTheLanesTakeStepsAgainAndAStepWaitingIsToldItsDeadline)
{
    StepLanes lanes ("A test step");
    LaneRecord record;

    // A step still to run at the end sees the end, and when its deadline
    // has passed; a step dropped at the end is told at once. Then it stays
    // in a call that does not come back (a store stuck in the platform).
    std::promise<void> entered, comesBack;
    auto cameBack = comesBack.get_future().share();
    std::atomic<bool> sawEnding { false }, stoppedAtDeadline { false };
    StepLanes::Step waiting = record.step ("waiting", AtModuleEnd::runs);
    waiting.run = [&, cameBack] (const StepLanes::Turn& turn)
    {
        entered.set_value();
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (! turn.mustStopWaiting() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (5ms);
        sawEnding = turn.moduleEnding();
        stoppedAtDeadline = turn.mustStopWaiting();
        cameBack.wait_for (10s);
        const std::scoped_lock lock (record.mutex);
        record.ran.push_back ("waiting");
    };
    lanes.post ("lane", std::move (waiting));
    entered.get_future().wait();

    const auto started = std::chrono::steady_clock::now();
    lanes.endAtModuleEnd (started + 200ms);
    EXPECT_GE (std::chrono::steady_clock::now() - started, 150ms) << "the wait was cut before its deadline";

    // The module is used again while that step is still held: the steps
    // asked now run at once, in the same lane and aside, told of no end.
    std::atomic<int> toldOfAnEnd { 0 };
    const auto probe = [&] (const std::string& name)
    {
        auto step = record.step (name, AtModuleEnd::dropped);
        step.run = [&, name] (const StepLanes::Turn& turn)
        {
            if (turn.moduleEnding() || turn.mustStopWaiting())
                ++toldOfAnEnd;
            const std::scoped_lock lock (record.mutex);
            record.ran.push_back (name);
        };
        return step;
    };
    lanes.post ("lane", probe ("after the end, in its lane"));
    lanes.runAside (probe ("after the end, aside"));
    const bool answeredWhileHeld = record.waitForAnswersOf ({ "after the end, in its lane", "after the end, aside" })
                                && ! record.didRun ("waiting");
    comesBack.set_value();
    ASSERT_TRUE (record.waitForAnswers (3)) << "a step was never answered";

    EXPECT_TRUE (answeredWhileHeld) << "the steps asked after the end waited for a step of the end";
    EXPECT_TRUE (record.didRun ("after the end, in its lane"));
    EXPECT_TRUE (record.didRun ("after the end, aside"));
    EXPECT_EQ (toldOfAnEnd.load(), 0) << "a step asked after the end was told of it";
    EXPECT_TRUE (sawEnding.load());
    EXPECT_TRUE (stoppedAtDeadline.load());
}

TEST (StepLanes, AStepStillQueuedAtItsLatestStartIsAnsweredThenAndTheOthersKeepTheirOrder)
{
    StepLanes lanes ("A test step");
    LaneRecord record;

    // A write that waits (here for the test), a read that may wait 100 ms
    // from now, and a second write behind them.
    std::promise<void> letGo;
    auto letGoFuture = letGo.get_future().share();
    lanes.post ("lane", record.step ("first write", AtModuleEnd::runs, [letGoFuture] { letGoFuture.wait_for (10s); }));

    std::atomic<int> lateRuns { 0 };
    auto read = record.step ("read", AtModuleEnd::dropped);
    read.startBy = std::chrono::steady_clock::now() + 100ms;
    read.ifLate = [&lateRuns] { ++lateRuns; };
    lanes.post ("lane", std::move (read));
    lanes.post ("lane", record.step ("second write", AtModuleEnd::runs));

    const bool readAnsweredWhileTheWriteWaits = record.waitForAnswersOf ({ "read" }) && ! record.didRun ("first write");
    letGo.set_value();
    ASSERT_TRUE (record.waitForAnswers (3)) << "a step was never answered";

    EXPECT_TRUE (readAnsweredWhileTheWriteWaits) << "the read waited for the write ahead of it";
    EXPECT_EQ (lateRuns.load(), 1);
    const std::scoped_lock lock (record.mutex);
    EXPECT_EQ (record.answers["read"], 1);
    EXPECT_EQ (record.ran, (std::vector<std::string> { "first write", "second write" }));
}
} // namespace steplanestests
