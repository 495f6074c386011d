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
constexpr int maxRedirects = 5;
} // namespace

BackendClient::BackendClient()
    : BackendClient (AtAddress {}, backend::serviceBaseUrl())
{
}

std::shared_ptr<BackendClient> BackendClient::forTesting (const std::string& url)
{
    auto address = url;
    while (! address.empty() && address.back() == '/')
        address.pop_back();
    return std::shared_ptr<BackendClient> (new BackendClient (AtAddress {}, std::move (address)));
}

BackendClient::BackendClient (AtAddress, std::string url)
    : baseUrl (std::move (url)),
      inFlight (std::make_shared<backend::InFlightRequests>()),
      // At unload the drain aborts the connections of whatever still runs.
      pool (4, [requests = inFlight] { requests->cancelAll(); })
{
    Logger::getInstance().info ("BackendClient initialized with URL: " + redactForLog (baseUrl));
}

BackendClient::~BackendClient()
{
    // Never waits: this runs on the host's UI thread when an editor closes.
    // Queued jobs are discarded and never call back. A running request goes
    // on to its end on its pool thread, which holds only the job and the
    // shared InFlightRequests; its answer is then dropped with a log line
    // (a usage report already sent still counts on the server). A request
    // waiting to retry gives up. What still runs when the module is unloaded
    // is aborted there by the ModuleThreads drain.
    inFlight->closeClient();
    pool.close();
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
