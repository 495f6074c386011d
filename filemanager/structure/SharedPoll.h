#pragma once

#include "AliveFlag.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace structure
{
/** The page schedule's QuickShare duties: the first refresh of the links 3 s
    after the shared scope was first listed, and, while a link is active, a
    repaint on every tick and a poll (a check of the shared folder for
    changes plus a refresh of the links) 15 s after the shared scope was last
    listed or checked and the previous poll ended.

    One poll at a time: a poll stays in flight until its check has ended
    (sharedChecked, whichever listing of the shared scope ends it) and its
    link list has answered, either way; ticks meanwhile start nothing, so a
    slow service is never asked again and again. A reset (a new session)
    forgets a poll in flight, and answers to it change nothing.

    Message thread. Answers arriving after this object is gone do nothing. */
class SharedPoll
{
public:
    struct Hooks
    {
        /** Starts a check of the shared folder, whose end comes back through
            sharedChecked; false when no check could start. */
        std::function<bool()> checkSharedFolderForChanges;

        /** Asks for the links; answered (may be empty) runs once their answer
            came, success or failure, and may run inside this call. */
        std::function<void (std::function<void()> answered)> refreshQuickShares;

        std::function<size_t()> activeLinks;
        std::function<void()> repaintTree;

        /** The page's clock, read when a link list answers or a listing of
            the shared scope ends. */
        std::function<juce::int64()> clock;
    };

    explicit SharedPoll (Hooks hooks);
    ~SharedPoll();

    /** A listing or check of the shared scope finished or failed at now. */
    void sharedChecked (juce::int64 now);

    /** The same, now by the page's clock. */
    void sharedChecked() { sharedChecked (hooks.clock()); }

    /** The page schedule's "first link refresh" step: the first refresh, once. */
    void firstRefreshStep (juce::int64 now);

    /** The page schedule's "link poll" step: the poll. */
    void pollStep (juce::int64 now);

    /** Forgets the times and any poll in flight (a new session). */
    void reset() noexcept;

    /** When the shared scope was last listed or checked, or the poll's links
        last answered; 0 before the shared scope was first listed. */
    juce::int64 getQuietSince() const noexcept { return quietSince; }
    bool isFirstRefreshDone() const noexcept { return state != State::unlisted && state != State::firstRefreshDue; }
    bool isPolling() const noexcept { return state == State::polling || state == State::awaitingCheck || state == State::awaitingLinks; }

    static constexpr juce::int64 firstRefreshDelayMs = 3000;
    static constexpr juce::int64 pollPeriodMs = 15000;

private:
    enum class State
    {
        unlisted,          // the shared scope has not been listed in this session
        firstRefreshDue,   // listed: the first refresh of the links comes 3 s later
        waiting,           // the next poll comes 15 s after quietSince, while a link is live
        polling,           // the check and the link list are both under way
        awaitingCheck,     // the link list answered; the check is under way
        awaitingLinks      // the check ended; the link list is under way
    };

    void linksAnswered (std::uint64_t poll);

    Hooks hooks;
    State state = State::unlisted;
    juce::int64 quietSince = 0;
    std::uint64_t pollNumber = 0;   // answers of an older poll, or of one before a reset, are ignored
    const AliveFlag alive = makeAliveFlag();
};
} // namespace structure
