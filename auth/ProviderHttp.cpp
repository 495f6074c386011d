#include "ProviderHttp.h"

#include "HttpFetch.h"
#include "LogRedaction.h"
#include "Logger.h"

#include <stdexcept>

namespace auth
{
namespace
{
std::string describe (const platform::HttpFetchResult& answer)
{
    return "(status " + std::to_string (answer.status) + ", " + std::to_string (answer.body.size()) + " bytes)";
}
} // namespace

// The framework's web streams bound only the connection on some platforms: a
// server that takes the request and never answers would hold the message
// thread. The platform request bounds the whole exchange.

std::string httpGet (const std::string& url, const std::string& authorization, int timeoutMs)
{
    auto& log = Logger::getInstance();
    log.info ("HTTP GET to: " + redactForLog (url));

    const auto answer = platform::httpFetch ("GET", url, { "Authorization: " + authorization }, {}, timeoutMs);
    if (! answer.answered)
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

    const auto answer = platform::httpFetch ("POST", url, { "Content-Type: application/json" }, body, timeoutMs);
    if (! answer.answered)
    {
        log.error ("HTTP POST (JSON) failed - no response");
        throw std::runtime_error ("HTTP POST failed");
    }

    log.info ("HTTP POST (JSON) response " + describe (answer));
    return answer.body;
}
} // namespace auth
