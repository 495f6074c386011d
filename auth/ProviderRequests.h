#pragma once

#include "OAuthResult.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace auth
{
/** A provider's token and user-information requests, kept off the message
    thread: a stalled provider or proxy would otherwise freeze the host for as
    long as its time-outs run. Each request runs on a short-lived thread of
    the module's own (backend::ModuleThreads) and its result comes back on the
    message thread.

    The work a request runs holds copies only (addresses, bodies, tokens, a
    secret): never the provider, an editor or a completion. The completions
    stay here: they are called and destroyed on the message thread only. A
    request thread leaves its result in a mailbox it shares with this object
    and asks the message loop to deliver it; an answer whose request was
    dropped, or whose ProviderRequests is gone by then, is discarded and its
    completion never runs.

    The module's end, which runs on the message thread while nobody pumps the
    message loop, delivers there what has come of the requests whose answer
    the user must not lose (a refresh's rotated tokens) and waits a bounded
    time for those still out (deliverAtModuleEnd); then every completion
    still waiting is dropped (dropAllAtModuleEnd), so that no static provider
    holds one when the module is unloaded. A request still on the network
    then ends by its own time-out; the exit's drain lets its thread go and
    keeps the module loaded for it.

    Message thread only. */
class ProviderRequests
{
public:
    /** One operation's requests, run start to end on a request thread;
        returns the operation's outcome. Must not throw. */
    using Work = std::function<OAuthResult()>;
    using Completion = std::function<void (const OAuthResult&)>;
    using Id = std::uint64_t;

    /** What the module's end does with a request's answer. */
    enum class AtModuleEnd
    {
        dropped,    ///< nothing: the answer and the completion go
        delivered   ///< its answer is waited for, within the end's bound, and delivered
    };

    ProviderRequests();

    /** Discards every answer still to come. Never waits for a request. */
    ~ProviderRequests();

    /** Starts work on a thread of its own and returns at once. onDone runs
        once, on a later turn of the message loop, never inside this call:
        with the work's outcome, or with a failure when no thread could be
        started (the module is being unloaded). */
    Id run (Work work, Completion onDone, AtModuleEnd atModuleEnd = AtModuleEnd::dropped);

    /** The request's completion will not run. Ids unknown or done are ignored. */
    void drop (Id id);

    /** The module's end: every provider's answers that have come are
        delivered now, on this thread, and those of requests delivered at
        the end that are still out are waited for until deadline and
        delivered as they come. */
    static void deliverAtModuleEnd (std::chrono::steady_clock::time_point deadline);

    /** The module's end, after deliverAtModuleEnd: every provider's
        completions still waiting are dropped, here on the message thread. */
    static void dropAllAtModuleEnd();

private:
    struct Inbox;
    struct Mailbox;
    struct Inboxes;

    /** Every provider's inbox, for the module's end. */
    static Inboxes& allInboxes();

    std::shared_ptr<Inbox> inbox;

    ProviderRequests (const ProviderRequests&) = delete;
    ProviderRequests& operator= (const ProviderRequests&) = delete;
};
} // namespace auth
