/*
 * Streams a response body through WinHTTP. The constructor runs Connection::exchange, so the head
 * is ready at once. Each read() then takes what has arrived through readBody, and counts the bytes
 * so that checkBodyEnd can compare them with Content-Length at the end.
 */
#include "../HttpBodyStream.h"
#include "WinHttpExchange.h"

namespace storage
{
// WinHTTP is pulled by its caller already: each read is one WinHttpReadData.
struct HttpBodyStream::Impl
{
    winhttp::Connection connection;
    winhttp::Handle request;
    HttpResponse response;
    std::int64_t received = 0;
};

HttpBodyStream::HttpBodyStream (HttpRequest spec) : impl (std::make_unique<Impl>())
{
    impl->request = impl->connection.exchange (spec, impl->response);
}

HttpBodyStream::~HttpBodyStream() = default;

const HttpResponse& HttpBodyStream::getHead() const noexcept
{
    return impl->response;
}

std::size_t HttpBodyStream::read (char* destination, std::size_t maxBytes)
{
    // A failed answer's error document was already read into response.body by exchange, so the
    // stream gives nothing.
    if (! impl->request || ! impl->response.isSuccess())
        return 0;

    const auto n = winhttp::readBody (impl->request.get(), destination, maxBytes, impl->response);
    if (n == 0)
        winhttp::checkBodyEnd (impl->received, impl->response);
    if (n <= 0)
        return 0;
    impl->received += n;
    return (std::size_t) n;
}
} // namespace storage
