/*
 * Runs one HTTP request on a pool thread and hands its result to the message thread. run() catches
 * any exception from performRequest, checks the shared InFlightRequests for a closed client, and
 * only then calls deliver, which posts the completion through callAsync with copies of the body
 * and status.
 */
#include "RequestJob.h"

#include "HttpTransport.h"
#include "LogRedaction.h"
#include "Logger.h"

#include <juce_events/juce_events.h>

namespace backend
{
RequestJob::RequestJob (juce::URL urlToUse, std::string methodToUse, std::string bodyToSend,
                        Completion completionToCall, std::shared_ptr<InFlightRequests> inFlightRequests)
    : url (std::move (urlToUse)),
      method (std::move (methodToUse)),
      body (std::move (bodyToSend)),
      completion (std::move (completionToCall)),
      inFlight (std::move (inFlightRequests))
{
}

void RequestJob::run() noexcept
{
    HttpResult result;

    try
    {
        result = performRequest (url, method, body, *inFlight);
    }
    catch (const std::exception& e)
    {
        Logger::getInstance().error ("HTTP request exception: " + redactForLog (capForLog (e.what())));
        result = {};
    }
    catch (...)
    {
        Logger::getInstance().error ("HTTP request exception: unknown exception");
        result = {};
    }

    try
    {
        // Its client is gone, and with it whoever waited for the answer.
        if (inFlight->isClientClosed())
        {
            // Only the status is logged, never the body, so no answer content reaches the log.
            Logger::getInstance().info ("BackendClient: a request ended after its client was closed; its answer (HTTP "
                                        + std::to_string (result.statusCode) + ") is dropped");
            return;
        }

        // completion is moved into the post and is empty afterwards; the posted lambda checks for
        // an empty function before calling it.
        deliver (std::move (completion), result.body, result.statusCode);
    }
    catch (...)
    {
        // Reached when logging or posting throws; run is noexcept, so nothing may leave it.
        Logger::getInstance().error ("HTTP request exception: the result could not be posted");
    }
}

void RequestJob::deliver (Completion completionToCall, const juce::String& responseBody, int statusCode)
{
    // callAsync refuses once the message manager is gone (the module is being
    // unloaded); the result is then dropped, which is all that can be done.
    juce::MessageManager::callAsync ([completionToCall = std::move (completionToCall), responseBody, statusCode]
    {
        // Caught on the message thread, so a throwing callback is only logged.
        try
        {
            if (completionToCall)
                completionToCall (responseBody, statusCode);
        }
        catch (const std::exception& e)
        {
            Logger::getInstance().error ("BackendClient: exception in a request's callback: " + redactForLog (capForLog (e.what())));
        }
        catch (...)
        {
            Logger::getInstance().error ("BackendClient: unknown exception in a request's callback");
        }
    });
}
} // namespace backend
