/*
 * Sends the sign-in's GET and POST requests through platform::httpFetch and hands back the body,
 * or the status and body. The two POST kinds differ only in their Content-Type line and the kind
 * word in the log. Both go through post, and the body-only variants call the status-keeping ones
 * and drop the status. Each request logs its redacted URL before sending and its status and body
 * length after. It throws NoAnswer when the fetch reports no answer.
 */
#include "ProviderHttp.h"

#include "HttpFetch.h"
#include "LogRedaction.h"
#include "Logger.h"

namespace auth
{
namespace
{
std::string describe (const platform::HttpFetchResult& answer)
{
    // Only the status and the body's byte count are logged, for example "(status 400, 57 bytes)",
    // so no code or token in a body reaches the log.
    return "(status " + std::to_string (answer.status) + ", " + std::to_string (answer.body.size()) + " bytes)";
}

std::vector<std::string> withExtras (std::vector<std::string> headers, const std::vector<std::string>& extraHeaders)
{
    // Extras go after the request's own header, so the Content-Type or Authorization line is
    // always sent first.
    headers.insert (headers.end(), extraHeaders.begin(), extraHeaders.end());
    return headers;
}

HttpAnswer post (const char* kind, const std::string& url, const std::vector<std::string>& headers,
                 const std::string& body, int timeoutMs)
{
    auto& log = Logger::getInstance();
    log.info (std::string ("HTTP POST (") + kind + ") to: " + redactForLog (url));

    const auto answer = platform::httpFetch ("POST", url, headers, body, timeoutMs);
    // An answer of any status, 4xx and 5xx included, counts as answered and is returned; only a
    // missing answer throws.
    if (! answer.answered)
    {
        log.error (std::string ("HTTP POST (") + kind + ") failed - no response");
        throw NoAnswer ("HTTP POST failed");
    }

    log.info (std::string ("HTTP POST (") + kind + ") response " + describe (answer));
    return { answer.status, answer.body };
}
} // namespace

// The framework's web streams bound only the connection on some platforms: a
// server that takes the request and never answers would hold its request
// thread, and the sign-in waiting for it, for ever. The platform request
// bounds the whole exchange.

std::vector<std::string> jsonApiHeaders()
{
    return { "Accept: application/json", "User-Agent: quillmere" };
}

std::string httpGet (const std::string& url, const std::string& authorization, int timeoutMs,
                     const std::vector<std::string>& extraHeaders)
{
    auto& log = Logger::getInstance();
    log.info ("HTTP GET to: " + redactForLog (url));

    // authorization becomes the whole value of the Authorization header, and the GET sends an
    // empty body.
    const auto answer = platform::httpFetch ("GET", url, withExtras ({ "Authorization: " + authorization }, extraHeaders),
                                             {}, timeoutMs);
    if (! answer.answered)
    {
        log.error ("HTTP GET failed - no response");
        throw NoAnswer ("HTTP GET failed");
    }

    log.info ("HTTP GET response " + describe (answer));
    return answer.body;
}

HttpAnswer httpPostJsonAnswer (const std::string& url, const std::string& body, int timeoutMs,
                               const std::vector<std::string>& extraHeaders)
{
    return post ("JSON", url, withExtras ({ "Content-Type: application/json" }, extraHeaders), body, timeoutMs);
}

HttpAnswer httpPostFormAnswer (const std::string& url, const std::string& body, int timeoutMs,
                               const std::vector<std::string>& extraHeaders)
{
    return post ("form", url, withExtras ({ "Content-Type: application/x-www-form-urlencoded" }, extraHeaders),
                 body, timeoutMs);
}

std::string httpPostJson (const std::string& url, const std::string& body, int timeoutMs,
                          const std::vector<std::string>& extraHeaders)
{
    return httpPostJsonAnswer (url, body, timeoutMs, extraHeaders).body;
}

std::string httpPostForm (const std::string& url, const std::string& body, int timeoutMs,
                          const std::vector<std::string>& extraHeaders)
{
    return httpPostFormAnswer (url, body, timeoutMs, extraHeaders).body;
}
} // namespace auth
