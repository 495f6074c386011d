#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

namespace backend
{
/** The open connections of one BackendClient, so that its destructor can end
    them instead of leaving a pool thread stuck in the network.

    Shared between the client and its request jobs, so a job that outlives
    the client never touches it. Thread-safe. */
class InFlightRequests
{
public:
    /** Keeps one stream listed while it is open; the stream must outlive it. */
    class Registration
    {
    public:
        Registration (InFlightRequests& owner, juce::WebInputStream& stream);
        ~Registration();

        /** False when the client is already cancelling: do not connect. */
        bool isAccepted() const noexcept { return accepted; }

    private:
        InFlightRequests& owner;
        juce::WebInputStream& stream;
        bool accepted = false;

        JUCE_DECLARE_NON_COPYABLE (Registration)
    };

    InFlightRequests() = default;

    /** The client is going away: requests that are waiting to retry give up
        at once. Open connections carry on. */
    void stopRetrying();

    /** The client is gone: retries stop, and the answers of requests that
        still run are dropped instead of delivered. Open connections carry on. */
    void closeClient();

    /** True once closeClient() was called. */
    bool isClientClosed() const;

    /** Aborts every open connection and refuses new ones. */
    void cancelAll();

    /** Waits before a retry. False when stopRetrying() came first or comes
        during the wait: the request must not be tried again. */
    bool waitBeforeRetry (int milliseconds);

private:
    mutable std::mutex mutex;
    std::set<juce::WebInputStream*> streams;
    bool retriesStopped = false;
    bool cancelled = false;
    bool clientClosed = false;
    juce::WaitableEvent retriesStoppedEvent { true };

    JUCE_DECLARE_NON_COPYABLE (InFlightRequests)
};
} // namespace backend
