#pragma once

#include "HttpExchange.h"

#include <memory>

namespace storage
{
/** A GET whose body is pulled by the caller in chunks, so that a blob of any
    size passes through a small buffer. The transfer waits while the caller
    does not read.

    Blocking; one thread at a time. Destroying it ends the transfer. */
class HttpBodyStream
{
public:
    /** Sends the request and waits until the answer's status and headers (for
        a failure: the whole answer) have arrived. */
    explicit HttpBodyStream (HttpRequest request);
    ~HttpBodyStream();

    /** Status, headers, and for a failed request its error body or transportError. */
    const HttpResponse& getHead() const noexcept;

    /** Up to maxBytes of the body; 0 at its end or once the transfer failed
        (see getHead().transportError). */
    std::size_t read (char* destination, std::size_t maxBytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    HttpBodyStream (const HttpBodyStream&) = delete;
    HttpBodyStream& operator= (const HttpBodyStream&) = delete;
};
} // namespace storage
