#pragma once

#include <chrono>
#include <functional>
#include <memory>

/** Where a session's small files (login_state.txt, cached_tier.txt) are
    written and deleted: off the host's message thread, since a checked write
    flushes its file to the disk and a busy disk can take a quarter of a
    second over it.

    The real one (inTurn) is shared by every editor of the process: one lane
    of its own (StepLanes) takes the writes in the order they were handed
    over, so that a logout's deletion never overtakes the sign-in's write
    before it. A write that cannot run (no thread, the module's end) is
    dropped, which the log says: login_state.txt is read by nothing, and
    cached_tier.txt only chooses whether the next connecting display shows
    the upgrade tips; no session needs either to work. Tests of the
    session's transitions run them in place.

    A write must not throw (one that does is logged and the next goes on).
    Any thread. */
class SessionFileWriting
{
public:
    using Write = std::function<void()>;

    virtual ~SessionFileWriting() = default;

    virtual void post (Write write) = 0;

    /** One lane of the module, in turn; the process's one. */
    static std::shared_ptr<SessionFileWriting> inTurn();

    /** The module's end: the writes not yet started are dropped; one under
        way ends by deadline. The exit entry point. */
    static void endAtModuleEnd (std::chrono::steady_clock::time_point deadline);
};
