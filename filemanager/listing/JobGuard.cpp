#include "JobGuard.h"

#include <ExceptionText.h>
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

void run (const std::function<void()>& body, const std::function<void (const std::string&)>& failed) noexcept
{
    std::string what;
    try
    {
        body();
        return;
    }
    catch (...)
    {
        what = currentExceptionText();
    }

    try
    {
        what = redactForLog (capForLog (what));
        failed (what);
    }
    catch (...)
    {
        try
        {
            Logger::getInstance().error ("A job's failure could not be reported (" + currentExceptionText()
                                         + "); it had ended by: " + what);
        }
        catch (...)
        {
        }
    }
}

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
