/*
 * Carries out one HTTP exchange with WinHTTP for the storage backend. Connection keeps a session
 * and a connection across requests and opens new ones only when the proxy mode, host or port
 * changes. exchange() takes the URL apart, opens the request, and adds the service version and
 * caller headers. It then streams a PUT body through sendBody, waits for the answer, and parses
 * its headers into lower-cased names. For a non-2xx answer it reads up to maxErrorBodyBytes of the
 * body. readBody and checkBodyEnd let callers read the rest of the body and detect an answer cut
 * short against Content-Length.
 */
#include "WinHttpExchange.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace storage::winhttp
{
namespace
{
constexpr std::size_t sendChunkBytes = 256 * 1024;

std::wstring widen (const std::string& ascii)
{
    // URLs and header lines here are ASCII: names are percent-escaped.
    return std::wstring (ascii.begin(), ascii.end());
}

std::string narrow (const std::wstring& text)
{
    std::string out;
    out.reserve (text.size());
    for (const auto c : text)
        out += c < 128 ? (char) c : '?';
    return out;
}

std::string lastError (const char* what)
{
    // GetLastError is read here, so this must be called straight after the failing WinHTTP call,
    // before any other call changes it.
    return std::string (what) + " failed (WinHTTP error " + std::to_string (GetLastError()) + ")";
}

std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
}

void readHeaders (HINTERNET request, HttpResponse& response)
{
    DWORD status = 0, size = sizeof (status);
    if (WinHttpQueryHeaders (request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        response.status = (int) status;

    size = 0;
    // This first call has no buffer and only learns the size in bytes.
    WinHttpQueryHeaders (request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                         WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (size == 0)
        return;

    // The size in bytes becomes wchar_t units plus one zero for the terminator; for example, 200
    // bytes gives 101 units.
    std::vector<wchar_t> raw (size / sizeof (wchar_t) + 1, 0);
    if (! WinHttpQueryHeaders (request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                               raw.data(), &size, WINHTTP_NO_HEADER_INDEX))
        return;

    const auto text = narrow (raw.data());
    std::string::size_type start = 0;
    while (start < text.size())
    {
        auto end = text.find ("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const auto line = text.substr (start, end - start);
        const auto colon = line.find (':');
        // Lines without a colon and the status line are skipped. Names are lower-cased for lookups
        // such as "content-length", and a repeated header keeps only its last value.
        if (colon != std::string::npos && line.rfind ("HTTP/", 0) != 0)
        {
            auto name = trim (line.substr (0, colon));
            std::transform (name.begin(), name.end(), name.begin(),
                            [] (unsigned char c) { return (char) std::tolower (c); });
            response.headers[name] = trim (line.substr (colon + 1));
        }
        // The 2 steps over the CRLF; after the last line start passes the end and the loop stops.
        start = end + 2;
    }
}

bool sendBody (HINTERNET request, const HttpRequest& spec, HttpResponse& response)
{
    std::vector<char> chunk (sendChunkBytes);
    std::int64_t sent = 0, lastReported = -1;

    while (sent < spec.bodyLength)
    {
        if (spec.shouldAbort && spec.shouldAbort())
        {
            response.aborted = true;
            response.transportError = "the transfer was stopped";
            return false;
        }

        // For example, a 600 KiB body is sent as 256, 256 and 88 KiB.
        const auto wanted = (std::size_t) std::min<std::int64_t> ((std::int64_t) chunk.size(), spec.bodyLength - sent);
        const auto got = spec.readBody ? spec.readBody (chunk.data(), wanted) : -1;
        // A missing reader, or one that gives 0 or less, is a failure: fewer bytes than the length
        // announced to WinHttpSendRequest would be sent.
        if (got <= 0)
        {
            response.transportError = "the local file could not be read";
            return false;
        }

        DWORD written = 0;
        if (! WinHttpWriteData (request, chunk.data(), (DWORD) got, &written) || (std::int64_t) written != got)
        {
            response.transportError = lastError ("sending the request body");
            return false;
        }
        sent += got;

        // A report comes after each progressStepBytes since the last one and always at the final
        // byte; a false answer stops the upload.
        if (spec.onUploadProgress && (sent - lastReported >= progressStepBytes || sent == spec.bodyLength))
        {
            lastReported = sent;
            if (! spec.onUploadProgress (sent))
            {
                response.aborted = true;
                response.transportError = "the transfer was stopped";
                return false;
            }
        }
    }
    return true;
}
} // namespace

bool Connection::connect (bool loopback, const std::wstring& host, INTERNET_PORT port, HttpResponse& response)
{
    // Plain http only ever goes to the local emulator: never through a proxy.
    const bool withoutProxy = loopback;
    if (! session || sessionWithoutProxy != withoutProxy)
    {
        // The old connection belongs to the session being replaced, so it is closed first.
        connection.reset();
        session = Handle (WinHttpOpen (L"Quillmere",
                                       withoutProxy ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        sessionWithoutProxy = withoutProxy;
        if (! session)
        {
            response.transportError = lastError ("opening an HTTP session");
            return false;
        }
    }

    // The host and port are recorded even when connecting fails, but the empty handle makes the
    // next call try again.
    if (! connection || connectedHost != host || connectedPort != port)
    {
        connection = Handle (WinHttpConnect (session.get(), host.c_str(), port, 0));
        connectedHost = host;
        connectedPort = port;
        if (! connection)
        {
            response.transportError = lastError ("connecting");
            return false;
        }
    }
    return true;
}

Handle Connection::exchange (const HttpRequest& spec, HttpResponse& response)
{
    const auto wideUrl = widen (spec.url);
    URL_COMPONENTS parts {};
    parts.dwStructSize = sizeof (parts);
    // A length of -1 asks WinHttpCrackUrl for pointers into wideUrl; they are copied into strings
    // just below, while wideUrl is still alive.
    parts.dwHostNameLength = (DWORD) -1;
    parts.dwUrlPathLength = (DWORD) -1;
    parts.dwExtraInfoLength = (DWORD) -1;
    if (! WinHttpCrackUrl (wideUrl.c_str(), 0, 0, &parts))
    {
        response.transportError = "the URL could not be read";
        return {};
    }

    const bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    const std::wstring host (parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring pathAndQuery = std::wstring (parts.lpszUrlPath, parts.dwUrlPathLength)
                                    + std::wstring (parts.lpszExtraInfo, parts.dwExtraInfoLength);

    if (! connect (! https, host, parts.nPort, response))
        return {};

    // Escaping is disabled so that the already percent-escaped path and query are sent exactly as
    // given.
    Handle request (WinHttpOpenRequest (connection.get(), widen (spec.method).c_str(), pathAndQuery.c_str(),
                                        nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        (https ? WINHTTP_FLAG_SECURE : 0)
                                            | WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (! request)
    {
        response.transportError = lastError ("opening the request");
        return {};
    }

    // Redirects are not followed, so a 3xx comes back as a failed answer. The timeouts are: no
    // limit on name resolution, 30 s to connect, and 60 s each to send and to receive.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption (request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof (noRedirects));
    WinHttpSetTimeouts (request.get(), 0, 30000, 60000, 60000);

    // ADD|REPLACE lets a caller's header line replace one of the same name, including this version
    // header.
    std::string headerText = std::string ("x-ms-version: ") + blobServiceVersion + "\r\n";
    for (const auto& line : spec.headers)
        headerText += line + "\r\n";
    const auto wideHeaders = widen (headerText);
    if (! WinHttpAddRequestHeaders (request.get(), wideHeaders.c_str(), (DWORD) -1,
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    {
        response.transportError = lastError ("adding the request headers");
        return {};
    }

    // Only PUT sends a body. Its whole length goes to WinHttpSendRequest as a DWORD, hence the
    // limit of 0xffffffff bytes.
    const auto bodyLength = spec.method == "PUT" ? spec.bodyLength : 0;
    if (bodyLength > (std::int64_t) 0xffffffffLL)
    {
        response.transportError = "the request body is too long for one request";
        return {};
    }

    if (! WinHttpSendRequest (request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                              (DWORD) bodyLength, 0))
    {
        response.transportError = lastError ("sending the request");
        return {};
    }

    // The body is written after the request is sent and before the answer is awaited.
    if (bodyLength > 0 && ! sendBody (request.get(), spec, response))
        return {};

    if (! WinHttpReceiveResponse (request.get(), nullptr))
    {
        response.transportError = lastError ("receiving the answer");
        return {};
    }

    readHeaders (request.get(), response);

    // A failed answer's body is the error document: its first
    // maxErrorBodyBytes are read, the rest never is.
    if (! (response.status >= 200 && response.status <= 299) && spec.method != "HEAD")
    {
        char buffer[4096];
        while (response.body.size() < maxErrorBodyBytes)
        {
            const auto room = maxErrorBodyBytes - response.body.size();
            const auto n = readBody (request.get(), buffer, std::min (sizeof (buffer), room), response);
            if (n == 0)
                checkBodyEnd ((std::int64_t) response.body.size(), response);
            if (n <= 0)
                break;
            response.body.append (buffer, (std::size_t) n);
        }
    }
    // On success the open request is returned, and the caller reads the body from it.
    return request;
}

std::int64_t readBody (HINTERNET request, char* destination, std::size_t capacity, HttpResponse& response)
{
    // Wait for what has arrived and read only that: a synchronous read of the
    // whole buffer can wait for all of it (Wine's does), and a body that
    // trickles would then never reach the caller's abort test.
    DWORD available = 0;
    if (! WinHttpQueryDataAvailable (request, &available))
    {
        response.transportError = lastError ("reading the answer");
        return -1;
    }
    // Nothing available after a successful query is taken as the body's end.
    if (available == 0)
        return 0;

    DWORD got = 0;
    // The count is capped by the caller's capacity, what has arrived, and 0x7fffffff, so it fits
    // the DWORD and stays positive.
    if (! WinHttpReadData (request, destination, (DWORD) std::min<std::size_t> ({ capacity, (std::size_t) available, 0x7fffffff }), &got))
    {
        response.transportError = lastError ("reading the answer");
        return -1;
    }
    return (std::int64_t) got;
}

void checkBodyEnd (std::int64_t received, HttpResponse& response)
{
    const auto promisedText = response.header ("content-length");
    // Nothing is checked without a Content-Length, and an earlier error is never overwritten.
    if (promisedText.empty() || ! response.transportError.empty())
        return;

    char* end = nullptr;
    const auto promised = std::strtoll (promisedText.c_str(), &end, 10);
    // A Content-Length that is not wholly digits is ignored. For example, with 1000 promised and
    // 600 received, the error reads "the answer ended after 600 of 1000 promised bytes".
    if (end != promisedText.c_str() + promisedText.size() || promised == received)
        return;

    response.transportError = "the answer ended after " + std::to_string (received) + " of "
                            + std::to_string (promised) + " promised bytes";
}
} // namespace storage::winhttp
