#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace auth
{
/** What the requests below throw when no answer came. */
struct NoAnswer : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** The sign-in's blocking HTTP requests to the token proxy and the providers'
    APIs, through the platform's HTTP client. None follows a redirect: they
    carry codes, tokens and secrets, and a redirect's answer is read as it
    is. Each request as a whole ends after timeoutMs, whether the server
    stalled while connecting or while answering. The answer is read whatever
    its status. Only the URL without its query, the status and
    the length are logged, never a body.

    Any thread but the message thread: they block for as long as the
    network takes, so the providers call them on request threads
    (ProviderRequests). They throw NoAnswer ("HTTP GET failed",
    "HTTP POST failed") when no answer came; callers in this folder catch
    it. extraHeaders are "Name: value" lines sent after the request's own. */
std::string httpGet (const std::string& url, const std::string& authorization, int timeoutMs,
                     const std::vector<std::string>& extraHeaders = {});

/** The headers of a request to a provider's JSON API: JSON asked for, and a
    User-Agent, without which GitHub's API refuses the request. */
std::vector<std::string> jsonApiHeaders();

/** A token endpoint's answer: its status and body. */
struct HttpAnswer
{
    int status = 0;
    std::string body;
};

/** Posts body as "Content-Type: application/json". */
std::string httpPostJson (const std::string& url, const std::string& body, int timeoutMs,
                          const std::vector<std::string>& extraHeaders = {});

/** Posts body as "Content-Type: application/x-www-form-urlencoded". */
std::string httpPostForm (const std::string& url, const std::string& body, int timeoutMs,
                          const std::vector<std::string>& extraHeaders = {});

/** The same two requests with the answer's status kept: a token request
    tells a refusal of the grant from a failure that may pass by it. */
HttpAnswer httpPostJsonAnswer (const std::string& url, const std::string& body, int timeoutMs,
                               const std::vector<std::string>& extraHeaders = {});
HttpAnswer httpPostFormAnswer (const std::string& url, const std::string& body, int timeoutMs,
                               const std::vector<std::string>& extraHeaders = {});
} // namespace auth
