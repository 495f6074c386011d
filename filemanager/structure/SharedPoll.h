#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace structure
{
/** The page timer's QuickShare duties: the first refresh of the links 3 s
    after the shared scope was first listed, and, while a link is active, a
    repaint on every tick and a check of the shared folder for changes plus a
    refresh of the links every 15 s. Message thread. */
class SharedPoll
{
public:
    struct Hooks
    {
        std::function<void()> checkSharedFolderForChanges;
        std::function<void()> refreshQuickShares;
        std::function<size_t()> activeLinks;
        std::function<void()> repaintTree;
    };

    explicit SharedPoll (Hooks hooks);

    /** A listing or check of the shared scope finished or failed at now. */
    void sharedChecked (juce::int64 now) noexcept { lastSharedCheckTime = now; }

    /** The timer's step 4: the first refresh, once. */
    void firstRefreshStep (juce::int64 now);

    /** The timer's step 6: the poll. */
    void pollStep (juce::int64 now);

    /** Forgets the times (a new session). */
    void reset() noexcept;

    juce::int64 getLastSharedCheckTime() const noexcept { return lastSharedCheckTime; }
    bool isFirstRefreshDone() const noexcept { return quickShareFirstRefreshDone; }

    static constexpr juce::int64 firstRefreshDelayMs = 3000;
    static constexpr juce::int64 pollPeriodMs = 15000;

private:
    Hooks hooks;
    juce::int64 lastSharedCheckTime = 0;   // 0: the shared scope has not been listed yet
    bool quickShareFirstRefreshDone = false;
};
} // namespace structure
