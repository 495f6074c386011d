/*
 * Shares one fetch's cancel and message-thread-waiting flag between the service and the fetch
 * thread, and lets the fetch thread ask the message thread a yes-or-no question. Questions are
 * numbered under lock; only the answer to the latest one counts, and every wait ends on an answer,
 * a stop, messageThreadWaits() or the timeout.
 */
#include "FetchControl.h"

#include <juce_events/juce_events.h>

namespace dragout
{
FetchControl::FetchControl (backend::UserRef u)
    : user (std::move (u))
{
}

bool FetchControl::isStopped() const noexcept
{
    return cancelled.load() || ! backend::isSignedIn (user);
}

void FetchControl::cancel()
{
    cancelled.store (true);
    {
        const std::scoped_lock guard (lock);   // a waiter between its test and its wait sees the notify
    }
    changed.notify_all();
}

void FetchControl::messageThreadWaits()
{
    {
        const std::scoped_lock guard (lock);
        messageThreadWaiting = true;
    }
    changed.notify_all();
}

bool FetchControl::isMessageThreadWaiting() const
{
    const std::scoped_lock guard (lock);
    return messageThreadWaiting;
}

void FetchControl::answered (std::uint64_t question, bool yes)
{
    {
        const std::scoped_lock guard (lock);
        // Only the latest question counts: if question 1 timed out and question 2 was then asked,
        // a late answer to 1 has 1 != 2 and is dropped, and a second answer to 2 is dropped as
        // well.
        if (question != questionsAsked || answeredQuestion == question)
            return;   // a question given up on, or answered twice
        answeredQuestion = question;
        answer = yes;
    }
    changed.notify_all();
}

bool FetchControl::askMessageThread (Question question, std::chrono::milliseconds timeout)
{
    std::uint64_t number = 0;
    {
        const std::scoped_lock guard (lock);
        if (messageThreadWaiting || isStopped())
            return false;
        number = ++questionsAsked;
    }

    // shared_from_this needs this object to be owned by a shared_ptr; the captured pointer keeps
    // it alive until the posted call has run, even after the fetch thread has stopped waiting.
    const bool posted = juce::MessageManager::callAsync ([self = shared_from_this(), number, question = std::move (question)]
    {
        // Nobody waits for the answer any more: the question is not asked.
        if (self->isStopped() || self->isMessageThreadWaiting())
            return self->answered (number, false);

        try
        {
            question ([self, number] (bool yes) { self->answered (number, yes); });
        }
        catch (...)
        {
            self->answered (number, false);
        }
    });
    if (! posted)
        return false;

    // In slices: a user who ends raises no notification.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock guard (lock);
    while (answeredQuestion != number && ! messageThreadWaiting && ! isStopped()
           && std::chrono::steady_clock::now() < deadline)
        changed.wait_for (guard, std::chrono::milliseconds (50));

    // A yes that arrives after the fetch was stopped still returns false.
    return answeredQuestion == number && answer && ! isStopped();
}
} // namespace dragout
