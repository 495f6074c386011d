#pragma once

#include <string>

namespace auth
{
/** The page the browser shows after its redirect to the callback server. */
enum class ResultPage
{
    success,     // "Sign-in complete"
    cancelled,   // the user denied access at the provider
    failed       // anything that is not a usable sign-in answer
};

/** The whole HTTP reply: status line (200 OK, or 400 Bad Request when
    badRequest), "Content-Type: text/html; charset=UTF-8", "Connection: close",
    then the page. Pure. */
std::string buildResultReply (ResultPage page, bool badRequest);

/** The reply around one page: "HTTP/1.1 200 OK" (or 400), its two headers, an
    empty line and the HTML document with the given fixed texts. */
std::string buildHtmlResponse (const std::string& title, const std::string& heading,
                               const std::string& message, bool success, bool badRequest = false);
} // namespace auth
