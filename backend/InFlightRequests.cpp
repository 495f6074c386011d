/*
 * Tracks a client's open streams under one mutex. It also keeps the flags that end retries, stop
 * answers being delivered and refuse new connections.
 */
#include "InFlightRequests.h"

namespace backend
{
InFlightRequests::Registration::Registration (InFlightRequests& ownerToUse, juce::WebInputStream& streamToList)
    : owner (ownerToUse), stream (streamToList)
{
    const std::scoped_lock lock (owner.mutex);
    // This is checked under the same lock cancelAll takes. A stream is either listed before
    // cancelAll walks the list, and so gets cancelled, or it is refused.
    if (! owner.cancelled)
    {
        owner.streams.insert (&stream);
        accepted = true;
    }
}

InFlightRequests::Registration::~Registration()
{
    // Taken off the list before the stream dies, so cancelAll() never reaches
    // a stream that is being destroyed.
    const std::scoped_lock lock (owner.mutex);
    owner.streams.erase (&stream);
}

void InFlightRequests::stopRetrying()
{
    {
        const std::scoped_lock lock (mutex);
        retriesStopped = true;
    }
    // The event is manual-reset and never reset, so waiters already waiting and any later
    // waitBeforeRetry call all return at once.
    retriesStoppedEvent.signal();
}

void InFlightRequests::closeClient()
{
    {
        const std::scoped_lock lock (mutex);
        clientClosed = true;
    }
    stopRetrying();
}

bool InFlightRequests::isClientClosed() const
{
    const std::scoped_lock lock (mutex);
    return clientClosed;
}

void InFlightRequests::cancelAll()
{
    stopRetrying();

    const std::scoped_lock lock (mutex);
    cancelled = true;
    for (auto* stream : streams)
        stream->cancel();
}

bool InFlightRequests::waitBeforeRetry (int milliseconds)
{
    // The wait ends on the time-out and the signal alike, so the flag, read under the lock, tells
    // which one happened.
    retriesStoppedEvent.wait (milliseconds);
    const std::scoped_lock lock (mutex);
    return ! retriesStopped;
}
} // namespace backend
