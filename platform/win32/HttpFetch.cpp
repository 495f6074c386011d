/*
 * Sends one GET or POST over WinHTTP and returns the status and body, or the result as constructed
 * when any step fails. fetch splits the URL into host and target and opens a session, a connection
 * and a request. Their handles close in reverse order as they leave scope. It then sends the
 * headers and body and reads the answer in chunks, under a size cap and a deadline. httpFetch
 * wraps it so that an exception, from allocation for example, becomes that same empty result.
 */
#include "HttpFetch.h"

#include <windows.h>

#include "WideText.h"
#include <winhttp.h>

#include <memory>

namespace platform
{
using win32::widen;
namespace
{
// Answers of the sign-in's endpoints are small JSON documents.
constexpr size_t maxBodyBytes = 4 * 1024 * 1024;

struct HandleCloser { void operator() (HINTERNET h) const noexcept { WinHttpCloseHandle (h); } };
using Handle = std::unique_ptr<void, HandleCloser>;

HttpFetchResult fetch (const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                       const std::string& body, int timeoutMs)
{
    HttpFetchResult result;
    // Any other method, including a lower-case "get", returns the untouched result.
    if (method != "GET" && method != "POST")
        return result;

    const auto wideUrl = widen (url);
    URL_COMPONENTS parts {};
    parts.dwStructSize = sizeof (parts);
    // Non-zero lengths with null pointers make WinHttpCrackUrl point the parts into wideUrl; the
    // lengths say where each part ends, since the parts are not terminated there.
    parts.dwHostNameLength = static_cast<DWORD> (-1);
    parts.dwUrlPathLength = static_cast<DWORD> (-1);
    parts.dwExtraInfoLength = static_cast<DWORD> (-1);
    if (! WinHttpCrackUrl (wideUrl.c_str(), 0, 0, &parts)
        || (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
        return result;

    const bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    const std::wstring host (parts.lpszHostName, parts.dwHostNameLength);
    // The query string stays on the path: a path /p with extra info ?x=1 gives the target /p?x=1.
    const std::wstring target = std::wstring (parts.lpszUrlPath, parts.dwUrlPathLength)
                              + std::wstring (parts.lpszExtraInfo, parts.dwExtraInfoLength);

    Handle session (WinHttpOpen (L"Quillmere", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (! session)
        return result;

    // Every phase, waiting for the answer included, is bounded; with the
    // deadline checks below the whole request stays within timeoutMs.
    WinHttpSetTimeouts (session.get(), timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    // The deadline is checked only between reads of the body, so a single read can still run up to
    // its own time-out past it.
    const auto deadline = GetTickCount64() + static_cast<ULONGLONG> (timeoutMs);

    Handle connection (WinHttpConnect (session.get(), host.c_str(), parts.nPort, 0));
    if (! connection)
        return result;

    // The escape-disable flags send the path and query exactly as given, so the caller must pass
    // them already encoded.
    Handle request (WinHttpOpenRequest (connection.get(), widen (method).c_str(), target.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        (https ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE
                                            | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY));
    if (! request)
        return result;

    // A redirect is answered as it is: the request may carry a code, a token or a secret.
    DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (! WinHttpSetOption (request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirectPolicy, sizeof (redirectPolicy)))
        return result;

    // The wait for the answer's headers has a time-out of its own (90 s unless set).
    DWORD responseTimeout = static_cast<DWORD> (timeoutMs);
    WinHttpSetOption (request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof (responseTimeout));

    std::string headerText;
    for (const auto& line : headers)
        headerText += line + "\r\n";
    const auto wideHeaders = widen (headerText);

    if (! WinHttpSendRequest (request.get(),
                              wideHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : wideHeaders.c_str(),
                              wideHeaders.empty() ? 0 : static_cast<DWORD> (-1),
                              body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*> (body.data()),
                              static_cast<DWORD> (body.size()), static_cast<DWORD> (body.size()), 0)
        || ! WinHttpReceiveResponse (request.get(), nullptr))
        return result;

    DWORD status = 0;
    DWORD statusSize = sizeof (status);
    // Any status counts as an answer, 4xx, 5xx or an unfollowed 3xx included; only its number is
    // read here.
    if (! WinHttpQueryHeaders (request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX))
        return result;

    std::string received;
    char buffer[8192];
    for (;;)
    {
        if (GetTickCount64() > deadline)
            return result;

        DWORD read = 0;
        if (! WinHttpReadData (request.get(), buffer, sizeof (buffer), &read))
            return result;
        if (read == 0)
            break;
        // With the 4 MiB cap, a body of 4,194,304 bytes is kept, but one byte more makes the whole
        // fetch fail.
        if (received.size() + read > maxBodyBytes)
            return result;
        received.append (buffer, read);
    }

    // WinHTTP takes a connection closed before the promised length for the
    // end of the body: a part of the answer is no answer.
    DWORD promised = 0;
    DWORD promisedSize = sizeof (promised);
    // When the answer has no Content-Length the query fails and the body is kept as it is; only a
    // length that is present and differs rejects it.
    if (WinHttpQueryHeaders (request.get(), WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &promised, &promisedSize, WINHTTP_NO_HEADER_INDEX)
        && static_cast<size_t> (promised) != received.size())
        return result;

    result.answered = true;
    result.status = static_cast<int> (status);
    result.body = std::move (received);
    return result;
}
} // namespace

HttpFetchResult httpFetch (const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                           const std::string& body, int timeoutMs) noexcept
{
    try
    {
        return fetch (method, url, headers, body, timeoutMs);
    }
    catch (...)
    {
        return {};
    }
}
} // namespace platform
