#pragma once

#include "../HttpExchange.h"

#include <windows.h>
#include <winhttp.h>

#include <string>
#include <utility>

namespace storage::winhttp
{
/** Owns one WinHTTP handle. */
class Handle
{
public:
    Handle() = default;
    explicit Handle (HINTERNET h) : handle (h) {}
    ~Handle() { reset(); }
    Handle (Handle&& other) noexcept : handle (std::exchange (other.handle, nullptr)) {}
    Handle& operator= (Handle&& other) noexcept { reset(); handle = std::exchange (other.handle, nullptr); return *this; }

    void reset() noexcept { if (handle != nullptr) WinHttpCloseHandle (handle); handle = nullptr; }
    HINTERNET get() const noexcept { return handle; }
    explicit operator bool() const noexcept { return handle != nullptr; }

private:
    HINTERNET handle = nullptr;

    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;
};

/** The session and the connection to one host, kept across requests so that
    WinHTTP reuses the open connection. One thread at a time. */
class Connection
{
public:
    /** Sends the request with its body and waits for the answer's status and
        headers; a failed answer's body is read into response.body as well.
        An empty handle (with response.transportError set) when that failed. */
    Handle exchange (const HttpRequest& request, HttpResponse& response);

private:
    bool connect (bool loopback, const std::wstring& host, INTERNET_PORT port, HttpResponse& response);

    Handle session;
    Handle connection;
    bool sessionWithoutProxy = false;
    std::wstring connectedHost;
    INTERNET_PORT connectedPort = 0;
};

/** Reads up to capacity bytes of the body: the count, 0 at its end, or -1
    (response.transportError set) when the transfer broke. */
std::int64_t readBody (HINTERNET request, char* destination, std::size_t capacity, HttpResponse& response);

/** Once readBody() answered 0 after received bytes: sets response.transportError
    when that end came before the length the answer's Content-Length promised
    (WinHTTP takes a connection closed early for the body's end). */
void checkBodyEnd (std::int64_t received, HttpResponse& response);
} // namespace storage::winhttp
