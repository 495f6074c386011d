#pragma once

#include "HttpExchange.h"

#include <memory>

namespace storage
{
/** Sends blob-service requests one after another over one connection cache,
    so that the blocks of an upload reuse their connection. libcurl carries
    it on Linux, WinHTTP on Windows.

    Blocking; one thread at a time (each operation that may run on several
    threads makes its own session). */
class HttpSession
{
public:
    HttpSession();
    ~HttpSession();

    /** Runs the request to its end. Never throws. */
    HttpResponse perform (const HttpRequest& request);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    HttpSession (const HttpSession&) = delete;
    HttpSession& operator= (const HttpSession&) = delete;
};
} // namespace storage
