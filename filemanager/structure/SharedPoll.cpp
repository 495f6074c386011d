#include "SharedPoll.h"

namespace structure
{
SharedPoll::SharedPoll (Hooks pollHooks) : hooks (std::move (pollHooks))
{
}

SharedPoll::~SharedPoll()
{
    alive->store (false);
}

void SharedPoll::reset() noexcept
{
    state = State::unlisted;
    quietSince = 0;
    ++pollNumber;
}

void SharedPoll::sharedChecked (juce::int64 now)
{
    quietSince = now;

    // Any listing of the shared scope ends the poll's check: a check that a
    // newer listing overtook is dropped without an answer, and that listing
    // answers in its place.
    switch (state)
    {
        case State::unlisted:      state = State::firstRefreshDue; break;
        case State::polling:       state = State::awaitingLinks; break;
        case State::awaitingCheck: state = State::waiting; break;
        case State::firstRefreshDue:
        case State::waiting:
        case State::awaitingLinks: break;
    }
}

void SharedPoll::linksAnswered (std::uint64_t poll)
{
    if (poll != pollNumber)
        return;

    if (state == State::polling)
        state = State::awaitingCheck;
    else if (state == State::awaitingLinks)
        state = State::waiting;
    else
        return;

    if (hooks.clock)
        quietSince = juce::jmax (quietSince, hooks.clock());
}

void SharedPoll::firstRefreshStep (juce::int64 now)
{
    if (state != State::firstRefreshDue || now - quietSince < firstRefreshDelayMs)
        return;

    state = State::waiting;
    hooks.refreshQuickShares ({});
}

void SharedPoll::pollStep (juce::int64 now)
{
    if (hooks.activeLinks() == 0)
        return;

    hooks.repaintTree();   // the rows count down

    if (state != State::waiting || now - quietSince < pollPeriodMs)
        return;

    // The state moves first: either answer may come inside the calls below.
    state = State::polling;
    const auto poll = ++pollNumber;

    if (! hooks.checkSharedFolderForChanges())
        state = State::awaitingLinks;

    hooks.refreshQuickShares (ifAlive (alive, [this, poll] { linksAnswered (poll); }));
}
} // namespace structure
