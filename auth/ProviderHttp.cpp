#include "ProviderHttp.h"

#include "LogRedaction.h"
#include "Logger.h"

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace auth
{
namespace
{
constexpr int maxRedirects = 5;

struct Answer
{
    bool arrived = false;
    int status = 0;
    std::string body;
};

// On Linux the stream runs on libcurl, which also gives up when fewer than 100
// bytes a second arrive for the whole time-out; on Windows WinINet applies it
// to connecting, sending and receiving alike. Either way a server that
// accepts the connection and then stalls ends the request.
Answer perform (const std::string& url, bool isPost, const std::string& body,
                const std::string& headers, int timeoutMs)
{
    auto target = juce::URL (juce::String (url));
    if (isPost)
        target = target.withPOSTData (juce::MemoryBlock (body.data(), body.size()));

    juce::WebInputStream stream (target, isPost);
    stream.withExtraHeaders (juce::String (headers));
    stream.withConnectionTimeout (timeoutMs);
    stream.withNumRedirectsToFollow (maxRedirects);

    Answer answer;
    if (! stream.connect (nullptr) || stream.isError())
        return answer;

    answer.arrived = true;
    answer.status = stream.getStatusCode();
    answer.body = stream.readEntireStreamAsString().toStdString();
    return answer;
}

std::string describe (const Answer& answer)
{
    return "(status " + std::to_string (answer.status) + ", " + std::to_string (answer.body.size()) + " bytes)";
}
} // namespace

std::string httpGet (const std::string& url, const std::string& authorization, int timeoutMs)
{
    auto& log = Logger::getInstance();
    log.info ("HTTP GET to: " + redactForLog (url));

    const auto answer = perform (url, false, {}, "Authorization: " + authorization + "\r\n", timeoutMs);
    if (! answer.arrived)
    {
        log.error ("HTTP GET failed - no response");
        throw std::runtime_error ("HTTP GET failed");
    }

    log.info ("HTTP GET response " + describe (answer));
    return answer.body;
}

std::string httpPostJson (const std::string& url, const std::string& body, int timeoutMs)
{
    auto& log = Logger::getInstance();
    log.info ("HTTP POST (JSON) to: " + redactForLog (url));

    const auto answer = perform (url, true, body, "Content-Type: application/json\r\n", timeoutMs);
    if (! answer.arrived)
    {
        log.error ("HTTP POST (JSON) failed - no response");
        throw std::runtime_error ("HTTP POST failed");
    }

    log.info ("HTTP POST (JSON) response " + describe (answer));
    return answer.body;
}
} // namespace auth
