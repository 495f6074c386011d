#include "SharedPoll.h"

namespace structure
{
SharedPoll::SharedPoll (Hooks pollHooks) : hooks (std::move (pollHooks))
{
}

void SharedPoll::reset() noexcept
{
    lastSharedCheckTime = 0;
    quickShareFirstRefreshDone = false;
}

void SharedPoll::firstRefreshStep (juce::int64 now)
{
    if (quickShareFirstRefreshDone || lastSharedCheckTime <= 0 || now - lastSharedCheckTime < firstRefreshDelayMs)
        return;

    quickShareFirstRefreshDone = true;
    hooks.refreshQuickShares();
}

void SharedPoll::pollStep (juce::int64 now)
{
    if (hooks.activeLinks() == 0)
        return;

    hooks.repaintTree();   // the rows count down

    // The check's own completion moves lastSharedCheckTime on; a check still
    // under way is not waited for.
    if (lastSharedCheckTime > 0 && now - lastSharedCheckTime >= pollPeriodMs)
    {
        hooks.checkSharedFolderForChanges();
        hooks.refreshQuickShares();
    }
}
} // namespace structure
