/*
 * Runs one HTTP request on a curl easy handle and fills the caller's HttpResponse from curl's
 * callbacks. applyTo sets the options and registers the static callbacks with this as their user
 * data; each callback casts back and runs a member through guarded, so a throw becomes a failed
 * transfer. Header lines set pendingStatus and the headers, and the body goes to request.onBody on
 * 2xx or is collected under a cap. After the transfer ends, finish turns curl's code and the flags
 * into a status or transportError; the object and its headerList must outlive the transfer.
 */
#include "CurlTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace storage
{
namespace
{
// Loopback transfers run as fast as the disk allows; larger buffers than
// curl's defaults keep the per-call overhead small.
constexpr long transferBufferBytes = 512 * 1024;

// Cuts spaces, tabs, CR and LF at both ends, so " a b \r\n" gives "a b" and a line of whitespace
// alone gives an empty string.
std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (" \t\r\n");
    return text.substr (first, last - first + 1);
}
} // namespace

void CurlTransfer::initialiseCurl()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

CurlTransfer::CurlTransfer (const HttpRequest& r, HttpResponse& out)
    : request (r), response (out)
{
}

CurlTransfer::~CurlTransfer()
{
    // The list was handed to curl through CURLOPT_HTTPHEADER and must stay valid for the whole
    // transfer, so it is freed only here.
    curl_slist_free_all (headerList);
}

bool CurlTransfer::applyTo (CURL* handle)
{
    auto ok = [] (CURLcode code) { return code == CURLE_OK; };

    // The service version header always goes first; the request's own lines follow in their order.
    headerList = curl_slist_append (headerList, (std::string ("x-ms-version: ") + blobServiceVersion).c_str());
    for (const auto& line : request.headers)
        headerList = curl_slist_append (headerList, line.c_str());

    // The && chain stops at the first option curl refuses and leaves applied false; only http and
    // https are allowed, and redirects are not followed.
    bool applied = ok (curl_easy_setopt (handle, CURLOPT_URL, request.url.c_str()))
                && ok (curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L))
#if LIBCURL_VERSION_NUM >= 0x075500
                && ok (curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https"))
#else
                && ok (curl_easy_setopt (handle, CURLOPT_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS)))
#endif
                && ok (curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L))
                && ok (curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, 30000L))
                // A transfer that moves nothing for a minute has stalled.
                && ok (curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, 1L))
                && ok (curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, 60L))
                && ok (curl_easy_setopt (handle, CURLOPT_BUFFERSIZE, transferBufferBytes))
                && ok (curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, errorBuffer))
                && ok (curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeaderLine))
                && ok (curl_easy_setopt (handle, CURLOPT_HEADERDATA, this))
                && ok (curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBodyData))
                && ok (curl_easy_setopt (handle, CURLOPT_WRITEDATA, this))
                && ok (curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L))
                && ok (curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress))
                && ok (curl_easy_setopt (handle, CURLOPT_XFERINFODATA, this));

    // Plain http only ever goes to the local emulator: never through a proxy.
    if (request.url.rfind ("http://", 0) == 0)
        applied = applied && ok (curl_easy_setopt (handle, CURLOPT_NOPROXY, "*"));

    // HEAD asks for status and headers only.
    if (request.method == "HEAD")
    {
        applied = applied && ok (curl_easy_setopt (handle, CURLOPT_NOBODY, 1L));
    }
    else if (request.method == "PUT")
    {
        // No "Expect: 100-continue": it costs a round trip per block.
        headerList = curl_slist_append (headerList, "Expect:");
        // The upload length comes from bodyLength, and curl pulls the bytes through onReadBody.
        applied = applied
               && ok (curl_easy_setopt (handle, CURLOPT_UPLOAD, 1L))
               && ok (curl_easy_setopt (handle, CURLOPT_UPLOAD_BUFFERSIZE, transferBufferBytes))
               && ok (curl_easy_setopt (handle, CURLOPT_INFILESIZE_LARGE, (curl_off_t) request.bodyLength))
               && ok (curl_easy_setopt (handle, CURLOPT_READFUNCTION, &CurlTransfer::onReadBody))
               && ok (curl_easy_setopt (handle, CURLOPT_READDATA, this));
    }
    else if (request.method != "GET")
    {
        // Any method other than GET, HEAD or PUT is refused before anything is sent.
        applied = false;
    }

    // Set last because the PUT branch appends "Expect:" to the list.
    applied = applied && ok (curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headerList));

    if (! applied)
        response.transportError = "the request could not be prepared";
    return applied;
}

void CurlTransfer::finish (CURLcode result)
{
    if (result == CURLE_OK)
    {
        // On success the status is that of the last status line received.
        response.status = pendingStatus;
        return;
    }

    // The status is kept on failure too, so a cut error document still reports its 4xx or 5xx.
    response.status = pendingStatus;

    // An error document stopped at its limit: the status and the first part
    // of the body are the answer.
    if (errorBodyCut)
        return;

    // Causes are tried in a fixed order: oversize body, a thrown callback, a stop, a local read
    // failure, then curl's own detailed text or its generic one.
    if (bodyTooLarge)
        response.transportError = responseTooLargeText;
    else if (callbackFailed)
        response.transportError = "the transfer failed inside a callback";
    else if (response.aborted)
        response.transportError = "the transfer was stopped";
    else if (readFailed)
        response.transportError = "the local file could not be read";
    else
        response.transportError = errorBuffer[0] != 0 ? std::string (errorBuffer) : curl_easy_strerror (result);
}

std::size_t CurlTransfer::onHeaderLine (char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<CurlTransfer*> (self);
    // size * count is the byte count; returning 0 on a throw makes curl end the transfer.
    return t.guarded<std::size_t> (0, [&] { return t.takeHeaderLine (std::string (data, size * count)); });
}

std::size_t CurlTransfer::onBodyData (char* data, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<CurlTransfer*> (self);
    return t.guarded<std::size_t> (0, [&] { return t.takeBody (data, size * count); });
}

std::size_t CurlTransfer::onReadBody (char* buffer, std::size_t size, std::size_t count, void* self)
{
    auto& t = *static_cast<CurlTransfer*> (self);
    return t.guarded<std::size_t> (CURL_READFUNC_ABORT, [&] { return t.giveBody (buffer, size * count); });
}

int CurlTransfer::onProgress (void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto& t = *static_cast<CurlTransfer*> (self);
    // A non-zero return stops the transfer, so a throw yields 1.
    return t.guarded<int> (1, [&] { return t.continueAfterProgress ((std::int64_t) uploaded) ? 0 : 1; });
}

std::size_t CurlTransfer::takeHeaderLine (const std::string& line)
{
    if (line.rfind ("HTTP/", 0) == 0)
    {
        // A new status line (after "100 Continue", say) starts a new header block.
        response.headers.clear();
        const auto space = line.find (' ');
        // The number after the first space: "HTTP/1.1 201 Created" gives 201, a line without a
        // space gives 0.
        pendingStatus = space == std::string::npos ? 0 : std::atoi (line.c_str() + space + 1);
        response.status = pendingStatus;
        return line.size();
    }

    // Only the blank line after a final status (200 or above) completes the head, so a "100
    // Continue" block does not.
    if ((line == "\r\n" || line == "\n") && pendingStatus >= 200)
        headComplete = true;

    const auto colon = line.find (':');
    if (colon != std::string::npos)
    {
        // Names are trimmed and lower-cased, so "Content-Length: 42" is stored as "content-length"
        // = "42"; a repeated name keeps its last value.
        auto name = trim (line.substr (0, colon));
        std::transform (name.begin(), name.end(), name.begin(),
                        [] (unsigned char c) { return (char) std::tolower (c); });
        response.headers[name] = trim (line.substr (colon + 1));
    }
    return line.size();
}

std::size_t CurlTransfer::takeBody (const char* data, std::size_t bytes)
{
    const bool success = pendingStatus >= 200 && pendingStatus <= 299;

    if (success && request.onBody)
    {
        // Pausing before the data is taken makes curl deliver the same bytes again once resumed.
        if (wantsPause && wantsPause())
            return CURL_WRITEFUNC_PAUSE;

        if (! request.onBody (data, bytes))
        {
            response.aborted = true;
            return 0;
        }
        return bytes;
    }

    // Returning fewer bytes than given ends the transfer: an endless body
    // must not keep the connection busy, nor fill the memory.
    const auto limit = success ? maxCollectedBodyBytes : maxErrorBodyBytes;
    // std::min keeps room from going below zero: with a limit of 1000, 900 bytes held and 300
    // offered, room is 100, 100 are appended and 0 is returned.
    const auto room = limit - std::min (limit, response.body.size());
    response.body.append (data, std::min (bytes, room));
    if (bytes <= room)
        return bytes;

    // An oversized success body is dropped entirely, while an error body keeps its first part for
    // finish to report.
    if (success)
    {
        bodyTooLarge = true;
        response.body.clear();
    }
    else
    {
        errorBodyCut = true;
    }
    return 0;
}

std::size_t CurlTransfer::giveBody (char* buffer, std::size_t capacity)
{
    // Without a reader the upload body ends at once.
    if (! request.readBody)
        return 0;

    const auto got = request.readBody (buffer, capacity);
    if (got < 0)
    {
        readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return (std::size_t) got;
}

bool CurlTransfer::continueAfterProgress (std::int64_t uploaded)
{
    if (request.shouldAbort && request.shouldAbort())
    {
        response.aborted = true;
        return false;
    }

    // A report is due when the upload moved at least progressStepBytes since the last one or
    // reached bodyLength; the inequality keeps repeated calls at one position from reporting
    // twice.
    const bool due = uploaded != lastReportedUpload
                  && (uploaded - lastReportedUpload >= progressStepBytes || uploaded == request.bodyLength);
    if (request.onUploadProgress && due)
    {
        // Recorded before the callback, so a callback that stops the upload still counts as
        // reported.
        lastReportedUpload = uploaded;
        if (! request.onUploadProgress (uploaded))
        {
            response.aborted = true;
            return false;
        }
    }
    return true;
}
} // namespace storage
