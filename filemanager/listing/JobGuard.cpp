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
constexpr std::size_t kinds = static_cast<std::size_t> (Kind::listing) + 1;

struct Throwers
{
    std::mutex mutex;
    std::array<std::function<void()>, kinds> byKind;
    std::atomic<int> active { 0 };   // the jobs' fast way past an empty seam
};

Throwers& throwers()
{
    static Throwers instance;
    return instance;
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
    auto& seam = throwers();
    if (seam.active.load() == 0)
        return;

    std::function<void()> thrower;
    {
        const std::scoped_lock lock (seam.mutex);
        thrower = seam.byKind[static_cast<std::size_t> (kind)];
    }
    if (thrower)
        thrower();
}

ScopedThrowForTests::ScopedThrowForTests (Kind k, std::function<void()> thrower)
    : kind (k)
{
    auto& seam = throwers();
    const std::scoped_lock lock (seam.mutex);
    seam.byKind[static_cast<std::size_t> (kind)] = std::move (thrower);
    ++seam.active;
}

ScopedThrowForTests::~ScopedThrowForTests()
{
    auto& seam = throwers();
    const std::scoped_lock lock (seam.mutex);
    seam.byKind[static_cast<std::size_t> (kind)] = nullptr;
    --seam.active;
}
} // namespace jobguard
