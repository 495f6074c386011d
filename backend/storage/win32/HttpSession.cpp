/*
 * Performs one whole request over a Connection that is kept for reuse. exchange sends the request
 * and reads the head. For a 2xx answer to anything but HEAD, the body is then read in steps of up
 * to 256 KiB. Each step is either appended to response.body, up to maxCollectedBodyBytes, or
 * handed to spec.onBody. spec.shouldAbort is asked before each step.
 */
#include "../HttpSession.h"
#include "WinHttpExchange.h"

#include <vector>

namespace storage
{
struct HttpSession::Impl
{
    winhttp::Connection connection;
};

HttpSession::HttpSession() : impl (std::make_unique<Impl>())
{
}

HttpSession::~HttpSession() = default;

HttpResponse HttpSession::perform (const HttpRequest& spec)
{
    HttpResponse response;
    try
    {
        // A failed answer returns with its error document already in response.body.
        auto request = impl->connection.exchange (spec, response);
        if (! request || ! response.isSuccess() || spec.method == "HEAD")
            return response;

        std::vector<char> buffer (256 * 1024);
        std::int64_t received = 0;
        for (;;)
        {
            if (spec.shouldAbort && spec.shouldAbort())
            {
                response.aborted = true;
                response.transportError = "the transfer was stopped";
                break;
            }

            const auto n = winhttp::readBody (request.get(), buffer.data(), buffer.size(), response);
            if (n == 0)
                winhttp::checkBodyEnd (received, response);
            // 0 ends the loop at the body's end, after checkBodyEnd may have marked a short body.
            // -1 ends it on a broken read, with transportError already set.
            if (n <= 0)
                break;
            received += n;

            if (! spec.onBody)
            {
                // Closing the request handle early drops the connection, so an
                // endless body ends here too.
                if (response.body.size() + (std::size_t) n > maxCollectedBodyBytes)
                {
                    // The partial body is dropped, so the caller gets the error rather than a
                    // cut-off document.
                    response.body.clear();
                    response.transportError = responseTooLargeText;
                    break;
                }
                response.body.append (buffer.data(), (std::size_t) n);
            }
            else if (! spec.onBody (buffer.data(), (std::size_t) n))
            {
                response.aborted = true;
                response.transportError = "the transfer was stopped";
                break;
            }
        }
    }
    catch (const std::exception& e)
    {
        // Whatever throws, including a callback of the caller, becomes the transport error.
        response.transportError = e.what();
    }
    return response;
}
} // namespace storage
