#pragma once

#include "../HttpExchange.h"

#include <curl/curl.h>

namespace storage
{
/** The state of one request on a curl easy handle: the options it sets and
    the callbacks that fill the response. Used by HttpSession (blocking) and
    HttpBodyStream (pulled in chunks). Lives until the transfer is over. */
class CurlTransfer
{
public:
    CurlTransfer (const HttpRequest& request, HttpResponse& response);
    ~CurlTransfer();

    /** Sets every option of the request on a handle that has just been reset.
        False (with the response's transportError set) when curl refused one. */
    bool applyTo (CURL* handle);

    /** True once the final status line and its headers have arrived. */
    bool isHeadComplete() const noexcept { return headComplete; }

    /** Records curl's verdict once the transfer has ended. */
    void finish (CURLcode result);

    /** When set and true, the body callback pauses the transfer instead of
        taking more data; the owner resumes it with curl_easy_pause. */
    std::function<bool()> wantsPause;

    /** Once per process, before the first handle is made. */
    static void initialiseCurl();

private:
    static std::size_t onHeaderLine (char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBodyData (char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onReadBody (char* buffer, std::size_t size, std::size_t count, void* self);
    static int onProgress (void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);

    std::size_t takeHeaderLine (const std::string& line);
    std::size_t takeBody (const char* data, std::size_t bytes);
    std::size_t giveBody (char* buffer, std::size_t capacity);
    bool continueAfterProgress (std::int64_t uploaded);

    // Nothing may unwind through curl's C frames: a callback that throws ends
    // the transfer as failed instead.
    template <typename R, typename Fn>
    R guarded (R onFailure, Fn&& fn) noexcept
    {
        try { return fn(); }
        catch (...) { callbackFailed = true; return onFailure; }
    }

    const HttpRequest& request;
    HttpResponse& response;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] {};
    int pendingStatus = 0;
    bool readFailed = false;
    bool bodyTooLarge = false;
    bool errorBodyCut = false;
    bool callbackFailed = false;
    bool headComplete = false;
    std::int64_t lastReportedUpload = -1;
};
} // namespace storage
