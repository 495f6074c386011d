#pragma once

#include "OAuthResult.h"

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
    stay here: they are called and destroyed on the message thread only. An
    answer whose request was dropped, or whose ProviderRequests is gone by
    then, is discarded and its completion never runs.

    The module's exit stops the threads: what they answer after that is
    discarded. A request already on the network ends by its own time-out; the
    exit's drain lets such a thread go and keeps the module loaded for it.

    Message thread only. */
class ProviderRequests
{
public:
    /** One operation's requests, run start to end on a request thread;
        returns the operation's outcome. Must not throw. */
    using Work = std::function<OAuthResult()>;
    using Completion = std::function<void (const OAuthResult&)>;
    using Id = std::uint64_t;

    ProviderRequests();

    /** Discards every answer still to come. Never waits for a request. */
    ~ProviderRequests();

    /** Starts work on a thread of its own and returns at once. onDone runs
        once, on a later turn of the message loop, never inside this call:
        with the work's outcome, or with a failure when no thread could be
        started (the module is being unloaded). */
    Id run (Work work, Completion onDone);

    /** The request's completion will not run. Ids unknown or done are ignored. */
    void drop (Id id);

private:
    struct Inbox;

    /** Hands result to the inbox on the message thread. Any thread. */
    static void postResult (std::weak_ptr<Inbox> to, Id id, OAuthResult result);

    std::shared_ptr<Inbox> inbox;

    ProviderRequests (const ProviderRequests&) = delete;
    ProviderRequests& operator= (const ProviderRequests&) = delete;
};
} // namespace auth
