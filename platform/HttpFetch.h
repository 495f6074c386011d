#pragma once

#include <string>
#include <vector>

namespace platform
{
/** What one HTTP request brought back. */
struct HttpFetchResult
{
    bool answered = false;   // false: no whole answer came (no connection, a failure, the time-out, a cut body)
    int status = 0;
    std::string body;
};

/** One blocking HTTP or HTTPS request ("GET" or "POST"), libcurl on Linux and
    WinHTTP on Windows. headers are "Name: value" lines. No redirect is
    followed: the requests carry codes, tokens and secrets, so a 3xx answer
    is returned as it is and nothing goes to the address it names. The whole
    request ends after timeoutMs at the latest, also when the server accepts
    it and then never answers; that is what the framework's own web streams
    cannot promise on every platform.

    Any thread. Never throws (a failed allocation is no answer). */
HttpFetchResult httpFetch (const std::string& method, const std::string& url,
                           const std::vector<std::string>& headers, const std::string& body,
                           int timeoutMs) noexcept;
} // namespace platform
