#pragma once

#include <SignedInUser.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace dragout
{
/** What the service that started a fetch and the fetch's thread share of
    that one fetch: the user it runs for, its cancel, and whether the message
    thread is waiting for it.

    The message thread never waits for a fetch that waits for the message
    thread. Before the service blocks the message thread on a fetch (a drag
    leaving the window), it calls messageThreadWaits(); from then on the fetch
    asks the message thread for nothing, and a wait for an answer from there
    ends at once, unanswered (askMessageThread).

    Thread-safe. Held by shared pointer: the service, the fetch thread and a
    question posted to the message thread each hold it. */
class FetchControl : public std::enable_shared_from_this<FetchControl>
{
public:
    /** user: the one the fetch runs for, captured when the drag started. */
    explicit FetchControl (backend::UserRef user);

    /** True once the fetch must stop and write nothing more: it was
        cancelled, or its user is no longer signed in. Any thread; only reads
        flags, so the drag cache may ask it under its lock. */
    bool isStopped() const noexcept;

    /** Stops the fetch: its requests end and its waits return. Any thread;
        never blocks for long (the module's drain calls it). */
    void cancel();

    /** The message thread is about to wait for this fetch. Message thread. */
    void messageThreadWaits();

    bool isMessageThreadWaiting() const;

    /** Answers a question asked on the message thread; call it once. */
    using Answer = std::function<void (bool yes)>;
    using Question = std::function<void (Answer)>;

    /** Fetch thread: posts question to the message thread and waits for its
        answer, at most timeout, never past a stop or messageThreadWaits().
        The answer, or false without one. Nothing is posted once the fetch
        is stopped or the message thread waits for it, and a question whose
        fetch stopped before it ran is never asked. */
    bool askMessageThread (Question question, std::chrono::milliseconds timeout);

private:
    void answered (std::uint64_t question, bool yes);

    const backend::UserRef user;
    std::atomic<bool> cancelled { false };

    mutable std::mutex lock;
    std::condition_variable changed;
    bool messageThreadWaiting = false;   // guarded by lock
    std::uint64_t questionsAsked = 0;    // guarded by lock; numbers the answers
    std::uint64_t answeredQuestion = 0;  // guarded by lock; 0: none yet
    bool answer = false;                 // guarded by lock

    FetchControl (const FetchControl&) = delete;
    FetchControl& operator= (const FetchControl&) = delete;
};
} // namespace dragout
