#pragma once

#include "InFlightRequests.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

namespace backend
{
/** One queued request of a BackendClient. It owns copies of everything it
    needs and shares only the client's InFlightRequests, so it never touches
    the client itself and may finish after the client is gone.

    Runs on a pool thread; its one result is posted to the message thread,
    unless the client was closed meanwhile: then the result is only logged.
    Nothing escapes run(): a failure of any kind is delivered as status 0. */
class RequestJob
{
public:
    using Completion = std::function<void (const juce::String& body, int statusCode)>;

    RequestJob (juce::URL url, std::string method, std::string body, Completion completion,
                std::shared_ptr<InFlightRequests> inFlight);

    /** Runs the request to the end and posts its result (or drops it, when
        the client is closed by then). Call once. */
    void run() noexcept;

    /** Posts completion (body, statusCode) to the message thread. When the
        message loop is already gone the result is dropped without a call. */
    static void deliver (Completion completion, const juce::String& body, int statusCode);

private:
    juce::URL url;
    std::string method;
    std::string body;
    Completion completion;
    std::shared_ptr<InFlightRequests> inFlight;
};
} // namespace backend
