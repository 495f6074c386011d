#include "BackendClient.h"
#include "WarmUpPing.h"

#include "BackendBaseUrl.h"
#include "ErrorText.h"
#include "InFlightRequests.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "RequestEnvelope.h"
#include "RequestJob.h"

namespace
{
// How long the destructor lets running requests finish on their own, and then
// how long it waits once it has aborted their connections.
constexpr int gracePeriodMs = 5000;
constexpr int abortWaitMs = 1000;

constexpr int maxRedirects = 5;
} // namespace

BackendClient::BackendClient()
    : baseUrl (backend::serviceBaseUrl()),
      inFlight (std::make_shared<backend::InFlightRequests>())
{
    Logger::getInstance().info ("BackendClient initialized with URL: " + redactForLog (baseUrl));
}

BackendClient::~BackendClient()
{
    // Queued jobs are discarded and never call back. A request waiting to
    // retry gives up and reports "no connection"; running ones get their grace
    // period, after which their connections are aborted. A thread is never
    // killed: that could leave curl's, WinINet's or the logger's lock held for
    // the rest of the host's process.
    inFlight->stopRetrying();

    if (pool.close (gracePeriodMs))
        return;

    inFlight->cancelAll();

    if (! pool.waitForRunningJobs (abortWaitMs))
        Logger::getInstance().warn ("BackendClient: a request could not be aborted; it ends on its own thread");
}

void BackendClient::sendRequest (const juce::URL& url, const std::string& method, const std::string& body,
                                 Completion callback)
{
    Logger::getInstance().info ("HTTP " + method + " request to: " + redactForLog (url.toString (false).toStdString()));
    pool.add ([job = backend::RequestJob (url, method, body, std::move (callback), inFlight)]() mutable { job.run(); });
}

void BackendClient::post (const char* path, const backend::RequestEnvelope& envelope, Completion completion)
{
    // Unparsed, so nothing in the address is taken apart and rebuilt.
    const auto url = juce::URL::createWithoutParsing (juce::String::fromUTF8 ((baseUrl + path).c_str()));
    sendRequest (url, "POST", envelope.toJson(), std::move (completion));
}

void BackendClient::warmUp()
{
    Logger::getInstance().info ("Sending warm-up ping to backend...");
    backend::startWarmUpPing (baseUrl + "/api/health");
}

BackendClient::ErrorResponse BackendClient::parseErrorResponse (const juce::String& body, int statusCode)
{
    return backend::standardErrorRule (body, statusCode);
}
