/*
 * Keeps a process-wide table of test throwers, one per job kind and point. atStart and afterStore
 * read it, and ScopedThrowForTests fills or clears a slot. Also holds the logging helpers that
 * run() calls when a job's failure ending throws.
 */
#include "JobGuard.h"

#include <LogRedaction.h>
#include <Logger.h>

#include <array>
#include <atomic>
#include <mutex>

namespace jobguard
{
namespace
{
// Both sizes rely on listing and afterStore staying the last enumerators of their enums.
constexpr std::size_t kinds = static_cast<std::size_t> (Kind::listing) + 1;
constexpr std::size_t points = static_cast<std::size_t> (Point::afterStore) + 1;

struct Throwers
{
    std::mutex mutex;
    std::array<std::array<std::function<void()>, points>, kinds> byKind;
    std::atomic<int> active { 0 };   // the jobs' fast way past an empty seam

    std::function<void()>& at (Kind kind, Point point)
    {
        return byKind[static_cast<std::size_t> (kind)][static_cast<std::size_t> (point)];
    }
};

Throwers& throwers()
{
    static Throwers instance;
    return instance;
}

void throwIfAsked (Kind kind, Point point)
{
    auto& seam = throwers();
    // With no live scope, jobs return without taking the mutex, so normal runs never contend on
    // it.
    if (seam.active.load() == 0)
        return;

    std::function<void()> thrower;
    {
        const std::scoped_lock lock (seam.mutex);
        thrower = seam.at (kind, point);
    }
    // Called after the lock is released, so a thrower that itself makes or ends a
    // ScopedThrowForTests cannot block on this non-recursive mutex.
    if (thrower)
        thrower();
}
} // namespace

namespace detail
{
std::string forLog (const std::string& what)
{
    return redactForLog (capForLog (what));
}

void failureUnreported (const std::string& what) noexcept
{
    try
    {
        // Runs inside run()'s second catch, so currentExceptionText describes what failed threw.
        // Any throw from logging is swallowed, since one leaving this noexcept function would
        // terminate.
        Logger::getInstance().error ("A job's failure could not be reported (" + currentExceptionText()
                                     + "); it had ended by: " + forLog (what));
    }
    catch (...)
    {
    }
}
} // namespace detail

void atStart (Kind kind)
{
    throwIfAsked (kind, Point::start);
}

void afterStore (Kind kind)
{
    throwIfAsked (kind, Point::afterStore);
}

ScopedThrowForTests::ScopedThrowForTests (Kind k, std::function<void()> thrower, Point p)
    : kind (k), point (p)
{
    auto& seam = throwers();
    const std::scoped_lock lock (seam.mutex);
    seam.at (kind, point) = std::move (thrower);
    ++seam.active;
}

ScopedThrowForTests::~ScopedThrowForTests()
{
    auto& seam = throwers();
    const std::scoped_lock lock (seam.mutex);
    seam.at (kind, point) = nullptr;
    --seam.active;
}
} // namespace jobguard
