#pragma once

#include "InFlightRequests.h"

#include <juce_core/juce_core.h>

#include <string>

namespace backend
{
/** What one request brought back: the whole body and the HTTP status, or an
    empty body and status 0 when no answer came. */
struct HttpResult
{
    juce::String body;
    int statusCode = 0;
};

/** The longest answer body read into memory. A longer one is not read on: the
    result keeps its status and has responseTooLargeText for its body, so an
    endpoint reads it as "HTTP <status>: Response too large" or, for a success
    status, as an answer that is not JSON. */
inline constexpr int maxAnswerBytes = 16 * 1024 * 1024;
inline constexpr const char* responseTooLargeText = "Response too large";

/** Runs one request to the end on the calling thread (a pool thread: it
    blocks for as long as the network takes).

    "POST" sends body as JSON with an explicit "Content-Type: application/json";
    "GET" sends no body and no extra header. Connection time-out 30000 ms, at
    most 5 redirects followed.

    When no connection could be made at all, the request is tried once more
    after 2000 ms. A POST whose bytes went out is never sent again, even when
    the answer then failed: the server may already have acted on it. No HTTP
    status is ever retried.

    A body that did not reach its end (the time-out, a reset or another
    failure cut it, or it fell short of its Content-Length) is no answer: the
    result is the one of a request that failed, whatever the part that came.

    May throw what the network layer throws; the caller catches. */
HttpResult performRequest (const juce::URL& url, const std::string& method, const std::string& body,
                           InFlightRequests& inFlight);

/** Tests only: the connection time-out of the requests started afterwards, so
    that a server that falls silent is given up in a second instead of 30.
    0 restores the 30000 ms. */
void setConnectionTimeoutForTesting (int milliseconds);
} // namespace backend
