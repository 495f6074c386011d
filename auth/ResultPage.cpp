/*
 * Builds the raw HTTP reply that the callback server sends to the browser after the provider's
 * redirect: a status line, two headers and a small HTML page styled by one inline style sheet.
 * buildResultReply picks the texts for each outcome and passes them to buildHtmlResponse, which
 * only joins strings.
 */
#include "ResultPage.h"

namespace auth
{
namespace
{
// Light colours by default, and a dark set that the browser uses when the system prefers a dark
// scheme.
constexpr const char* styleSheet =
    "body{font-family:Arial,Helvetica,sans-serif;margin:0;padding:0;text-align:center;"
    "background:#f6f7fb;color:#111;}"
    ".wrap{max-width:520px;margin:10vh auto;padding:32px;"
    "border-radius:16px;background:#fff;box-shadow:0 20px 60px rgba(0,0,0,.12);}"
    ".icon{font-size:40px;margin-bottom:12px;}"
    ".success{color:#1f9d55;} .error{color:#d14343;}"
    ".muted{color:#5b6472;font-size:14px;margin-top:12px;}"
    "@media (prefers-color-scheme: dark){"
    "body{background:#0d1117;color:#e6edf3;}"
    ".wrap{background:#161b22;box-shadow:none;border:1px solid #2f3540;}"
    ".muted{color:#9aa4b2;}"
    "}";
} // namespace

std::string buildHtmlResponse (const std::string& title, const std::string& heading,
                               const std::string& message, bool success, bool badRequest)
{
    // badRequest changes only the status line; the page is the same either way.
    std::string reply = badRequest ? "HTTP/1.1 400 Bad Request\r\n" : "HTTP/1.1 200 OK\r\n";
    // No Content-Length is sent: with Connection: close, the page ends when the server closes the
    // connection.
    reply += "Content-Type: text/html; charset=UTF-8\r\n"
             "Connection: close\r\n"
             "\r\n";

    // The texts are fixed ones of this file, never outside input, so they go in unescaped.
    reply += "<!DOCTYPE html><html><head><meta charset=\"UTF-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"
             "<title>" + title + "</title>"
             "<style>" + styleSheet + "</style></head><body>"
             "<div class=\"wrap\">"
             "<div class=\"icon " + std::string (success ? "success\">&#10003;" : "error\">&#10005;") + "</div>"
             "<h1>" + heading + "</h1>"
             "<p>" + message + "</p>"
             "<p class=\"muted\">You can close this tab now.</p>"
             "</div>"
             "<script>// Auto-close disabled: most browsers block window.close() unless script-opened.</script>"
             "</body></html>";
    return reply;
}

std::string buildResultReply (ResultPage page, bool badRequest)
{
    switch (page)
    {
        case ResultPage::success:
            return buildHtmlResponse ("Sign-in Complete", "Sign-in complete",
                                      "Returning to Quillmere plugin...", true, badRequest);
        case ResultPage::cancelled:
            return buildHtmlResponse ("Authentication Canceled", "Authentication canceled",
                                      "You canceled the sign-in. Please return to the plugin.", false, badRequest);
        case ResultPage::failed:
            // failed breaks out to the page below, as does any value outside the three
            // enumerators, so every other outcome shows the failure page.
            break;
    }
    return buildHtmlResponse ("Authentication Failed", "Authentication failed",
                              "Please return to the Quillmere plugin and try again.", false, badRequest);
}
} // namespace auth
