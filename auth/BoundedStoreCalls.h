#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace auth
{
/** Runs the credential store's calls so that whoever asks has an answer
    within a bound, even from a store that never answers (a keyring waiting
    for an unlock prompt hidden behind the host, a service that hangs).

    Each call runs on a thread of the module (backend::ModuleThreads), never
    on the asker's: the asker waits for it up to the bound and is then
    answered "no answer". A call that has not started by then never starts;
    one that has started cannot be taken back (the platform's calls cannot be
    aborted) and its result is dropped.

    Calls of one credential run one at a time, in the order they were asked,
    on that credential's lane: a later call never overtakes a call still
    stuck in the store, so a deletion answered "done" cannot be undone by an
    earlier save that lands afterwards; behind a stuck call the later ones
    time out in turn. Calls of different credentials do not wait for each
    other.

    When the module can start no thread (its end is under way, or the system
    refuses one) and the lane is idle, the call runs on the asker's own thread,
    without the bound: a removal the user asked for still runs while the
    module ends, on the step's thread that the module's end drains.

    Thread-safe; any thread but the message thread, which must never wait for
    the store. The lanes hold their state in a shared block that their threads
    keep alive, so a call let go at the module's end finds it still there. */
class BoundedStoreCalls
{
public:
    /** The process's lanes. */
    static BoundedStoreCalls& forProcess();

    /** Runs call on lane (a credential's name) after the calls asked of it
        before, and returns its result; nothing when it has not answered within
        bound (logged), threw (logged), or could not run. call holds copies
        only: it may outlive the asker. */
    template <typename Result>
    std::optional<Result> run (const std::string& lane, std::function<Result()> call, std::chrono::milliseconds bound)
    {
        auto answer = std::make_shared<std::optional<Result>>();
        if (! runCall (lane, [call = std::move (call), answer] { *answer = call(); }, bound))
            return std::nullopt;
        return std::move (*answer);
    }

    ~BoundedStoreCalls();

private:
    struct Call;
    struct State;

    BoundedStoreCalls();

    /** True when call ran to its end within bound. */
    bool runCall (const std::string& lane, std::function<void()> call, std::chrono::milliseconds bound);

    static void runLane (const std::shared_ptr<State>& state, const std::string& lane, const std::shared_ptr<Call>& until);

    const std::shared_ptr<State> state;

    BoundedStoreCalls (const BoundedStoreCalls&) = delete;
    BoundedStoreCalls& operator= (const BoundedStoreCalls&) = delete;
};
} // namespace auth
