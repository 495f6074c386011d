// The session's small files are written on a thread of the module, one write
// at a time in the order they were handed over, never holding up the thread
// that hands them over.

#include "LogReader.h"
#include "SessionFileWriting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sessionfilewritingtests
{
namespace
{
using namespace std::chrono_literals;

/** What the writes did, in order, and a gate the first one waits at. */
struct Record
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> done;
    std::vector<std::thread::id> threads;
    bool open = false;

    void add (const std::string& what)
    {
        const std::scoped_lock lock (mutex);
        done.push_back (what);
        threads.push_back (std::this_thread::get_id());
        changed.notify_all();
    }

    bool waitFor (std::size_t count)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, 10s, [&] { return done.size() >= count; });
    }
};
} // namespace

TEST (SessionFileWriting, WritesRunOnAThreadOfTheirOwnInTheOrderHandedOverAndAThrowEndsOnlyItsOwn)
{
    const auto writing = SessionFileWriting::inTurn();
    Record record;
    testsupport::LogReader log;

    // The first write is held until the test lets it go: had a post run it
    // in place, the posts below would not have returned before the gate
    // opened.
    writing->post ([&record]
    {
        std::unique_lock lock (record.mutex);
        record.changed.wait_for (lock, 10s, [&] { return record.open; });
        const bool wasOpened = record.open;
        lock.unlock();
        record.add (wasOpened ? "login state" : "login state, never let go");
    });
    writing->post ([] { throw std::runtime_error ("disk"); });
    writing->post ([&record] { record.add ("cached tier"); });
    writing->post ([&record] { record.add ("login state deleted"); });

    {
        const std::scoped_lock lock (record.mutex);
        EXPECT_TRUE (record.done.empty()) << "a write ran before the posts returned";
        record.open = true;
        record.changed.notify_all();
    }

    ASSERT_TRUE (record.waitFor (3));
    EXPECT_EQ (record.done, (std::vector<std::string> { "login state", "cached tier", "login state deleted" }));
    for (const auto& id : record.threads)
        EXPECT_NE (id, std::this_thread::get_id());
    EXPECT_EQ (log.count ("[ERROR] A write of the session's files failed unexpectedly"), 1) << log.text();

    // Once the thread has run out of writes, the next post starts another.
    std::this_thread::sleep_for (50ms);
    writing->post ([&record] { record.add ("after a pause"); });
    ASSERT_TRUE (record.waitFor (4));
    EXPECT_EQ (record.done.back(), "after a pause");
}
} // namespace sessionfilewritingtests
