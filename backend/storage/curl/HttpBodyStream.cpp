/*
 * Turns curl's push of the body into reads the caller pulls, using one easy handle driven by its
 * own multi handle. start() installs an onBody callback that appends to a buffer and a wantsPause
 * test that pauses the transfer once 1 MiB waits unread. It then drives the transfer until the
 * status and headers are known, or for a non-2xx answer until the whole body is in. read() drives
 * pump() until bytes are buffered or the transfer is done. pump() resumes a paused transfer once
 * the buffer has drained below the limit.
 */
#include "../HttpBodyStream.h"
#include "CurlTransfer.h"

#include <algorithm>
#include <cstring>

namespace storage
{
namespace
{
// How much of the body may wait in memory before the transfer is paused.
constexpr std::size_t maxBufferedBytes = 1024 * 1024;
} // namespace

// curl pushes the body through a callback; the caller pulls. The bytes wait
// in a buffer, and the transfer pauses while the buffer is full.
struct HttpBodyStream::Impl
{
    explicit Impl (HttpRequest r) : request (std::move (r)) {}

    // Each handle is cleaned up only if it was made, and the easy handle leaves the multi handle
    // before either is freed.
    ~Impl()
    {
        if (multi != nullptr && easy != nullptr)
            curl_multi_remove_handle (multi, easy);
        if (easy != nullptr)
            curl_easy_cleanup (easy);
        if (multi != nullptr)
            curl_multi_cleanup (multi);
    }

    void start()
    {
        request.onBody = [this] (const char* data, std::size_t bytes)
        {
            buffer.append (data, bytes);
            return true;
        };

        transfer = std::make_unique<CurlTransfer> (request, response);
        // The result is stored in paused so that pump() knows it must send CURLPAUSE_CONT once
        // read() has drained the buffer below maxBufferedBytes.
        transfer->wantsPause = [this]
        {
            paused = buffered() >= maxBufferedBytes;
            return paused;
        };

        easy = curl_easy_init();
        multi = curl_multi_init();
        // Setting done makes every later read() return at once, and getHead() carries the error.
        if (easy == nullptr || multi == nullptr)
        {
            response.transportError = "no HTTP handle could be made";
            done = true;
            return;
        }

        if (! transfer->applyTo (easy) || curl_multi_add_handle (multi, easy) != CURLM_OK)
        {
            if (response.transportError.empty())
                response.transportError = "the request could not be started";
            done = true;
            return;
        }

        // The constructor returns only once the head is known or the transfer has ended, so
        // getHead() is meaningful straight after construction.
        while (! done && ! transfer->isHeadComplete())
            pump();

        // A failed answer is read whole at once: its body is the error document.
        const bool success = response.status >= 200 && response.status <= 299;
        while (! done && ! success)
            pump();
    }

    std::size_t read (char* destination, std::size_t maxBytes)
    {
        while (buffered() == 0 && ! done)
            pump();

        // A transport error returns 0 even if bytes are still buffered, so the caller stops as at
        // the body's end and finds the error in getHead().
        if (! response.transportError.empty())
            return 0;

        // For example, with 3000 bytes buffered and maxBytes 1024, 1024 bytes are copied and
        // readOffset moves to 1024.
        const auto n = std::min (maxBytes, buffered());
        std::memcpy (destination, buffer.data() + readOffset, n);
        readOffset += n;

        // The buffer is emptied only when everything in it has been read, so a partly read buffer
        // keeps its consumed front until then.
        if (readOffset == buffer.size())
        {
            buffer.clear();
            readOffset = 0;
        }
        return n;
    }

    void pump()
    {
        if (paused && buffered() < maxBufferedBytes)
        {
            paused = false;
            curl_easy_pause (easy, CURLPAUSE_CONT);   // may hand over the held data at once
        }

        int running = 0;
        if (curl_multi_perform (multi, &running) != CURLM_OK)
        {
            response.transportError = "the transfer failed";
            done = true;
            return;
        }

        int queued = 0;
        // Every queued message is drained, and only a DONE for this stream's easy handle ends the
        // transfer.
        while (auto* message = curl_multi_info_read (multi, &queued))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            {
                transfer->finish (message->data.result);
                done = true;
            }
        }

        // It waits up to 200 ms only when the caller has nothing to read and the transfer is not
        // paused. A paused transfer returns at once, so read() can drain the buffer.
        if (! done && running > 0 && buffered() == 0 && ! paused)
            curl_multi_poll (multi, nullptr, 0, 200, nullptr);
    }

    std::size_t buffered() const noexcept { return buffer.size() - readOffset; }

    HttpRequest request;
    HttpResponse response;
    std::unique_ptr<CurlTransfer> transfer;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string buffer;
    std::size_t readOffset = 0;
    bool paused = false;
    bool done = false;
};

HttpBodyStream::HttpBodyStream (HttpRequest request) : impl (std::make_unique<Impl> (std::move (request)))
{
    CurlTransfer::initialiseCurl();
    impl->start();
}

HttpBodyStream::~HttpBodyStream() = default;

const HttpResponse& HttpBodyStream::getHead() const noexcept
{
    return impl->response;
}

std::size_t HttpBodyStream::read (char* destination, std::size_t maxBytes)
{
    return impl->read (destination, maxBytes);
}
} // namespace storage
