#include "HttpTransport.h"

#include "Logger.h"
#include "WebReadError.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace backend
{
namespace
{
constexpr int connectionTimeoutMs = 30000;
std::atomic<int> connectionTimeoutForTesting { 0 };
constexpr int maxRedirects = 5;
constexpr int retryDelayMs = 2000;

// After every read the framework's curl stream moves what is left of the data
// curl handed it to the front of its buffer: small reads of a large body copy
// it over and over (16 MiB under the thread sanitizer: 9 s in 16 KiB reads,
// 2 s in these).
constexpr std::size_t readChunkBytes = 256 * 1024;

// Notes whether any of the POST body went out. JUCE reports progress only
// once the connection is up and the request is being written, so no bytes
// sent means the server cannot have received a complete request.
struct BodySentListener final : juce::WebInputStream::Listener
{
    bool postDataSendProgress (juce::WebInputStream&, int bytesSent, int) override
    {
        if (bytesSent > 0)
            bodySent = true;
        return true;
    }

    bool bodySent = false;
};

// One connection attempt. The stream stays listed with InFlightRequests while
// it is open and being read, so the client's destructor can abort it.
class Attempt
{
public:
    Attempt (const juce::URL& url, bool isPost, InFlightRequests& inFlight)
        : stream (std::make_unique<juce::WebInputStream> (url, isPost))
    {
        // JUCE would otherwise let curl label the body as a web form.
        if (isPost)
            stream->withExtraHeaders ("Content-Type: application/json\r\n");

        const auto testTimeout = connectionTimeoutForTesting.load();
        stream->withConnectionTimeout (testTimeout > 0 ? testTimeout : connectionTimeoutMs);
        stream->withNumRedirectsToFollow (maxRedirects);

        registration.emplace (inFlight, *stream);
        if (! registration->isAccepted())
            return;

        const bool connected = stream->connect (isPost ? &listener : nullptr);
        opened = connected && ! stream->isError();
    }

    bool isOpen() const noexcept { return opened; }
    bool mayHaveReachedServer() const noexcept { return listener.bodySent; }

    HttpResult read()
    {
        HttpResult result;
        result.statusCode = stream->getStatusCode();

        // Read no further than the limit: a body without end would otherwise
        // hold this pool thread and fill the memory.
        juce::MemoryOutputStream bytes;
        std::vector<char> chunk (readChunkBytes);
        unsigned long readError = 0;
        for (;;)
        {
            platform::clearWebReadError();
            const auto n = stream->read (chunk.data(), (int) chunk.size());
            if (n <= 0)
            {
                readError = platform::takeWebReadError();
                break;
            }
            if (bytes.getDataSize() + (std::size_t) n > (std::size_t) maxAnswerBytes)
            {
                Logger::getInstance().error ("HTTP response too large: over " + std::to_string (maxAnswerBytes)
                                             + " bytes, not read on");
                result.body = responseTooLargeText;
                return result;
            }
            bytes.write (chunk.data(), (std::size_t) n);
        }

        if (const auto cut = whyCut (bytes.getDataSize(), readError))
        {
            Logger::getInstance().error ("HTTP request failed: the answer's body " + *cut + ", no answer taken");
            return {};
        }

        result.body = bytes.toString();
        return result;
    }

private:
    // A read that returns nothing ends the body and a time-out, a reset or a
    // failure alike: the stream's error (curl's verdict), the system's code of
    // the read (WinINet's) and the promised length tell them apart.
    std::optional<std::string> whyCut (std::size_t received, unsigned long readError)
    {
        if (readError != 0)
            return "was cut short (system error " + std::to_string (readError) + ")";
        if (stream->isError())
            return std::string ("was cut short (time-out, reset or error)");

        const auto promised = stream->getTotalLength();
        if (promised >= 0 && (std::uint64_t) promised != (std::uint64_t) received)
            return "ended after " + std::to_string (received) + " of " + std::to_string (promised) + " promised bytes";
        return std::nullopt;
    }

    BodySentListener listener;
    std::unique_ptr<juce::WebInputStream> stream;
    std::optional<InFlightRequests::Registration> registration; // released before the stream
    bool opened = false;
};

const char* outcome (const Attempt& attempt)
{
    return attempt.isOpen() ? "SUCCESS" : "NULL";
}
} // namespace

void setConnectionTimeoutForTesting (int milliseconds)
{
    connectionTimeoutForTesting = milliseconds;
}

HttpResult performRequest (const juce::URL& url, const std::string& method, const std::string& body,
                           InFlightRequests& inFlight)
{
    auto& log = Logger::getInstance();
    const bool isPost = method == "POST";
    const auto target = isPost ? url.withPOSTData (juce::MemoryBlock (body.data(), body.size())) : url;

    log.info (isPost ? "About to call createInputStream for POST..." : "About to call createInputStream for GET...");
    auto attempt = std::make_unique<Attempt> (target, isPost, inFlight);
    log.info (std::string ("createInputStream returned: ") + outcome (*attempt));

    if (! attempt->isOpen())
    {
        if (isPost && attempt->mayHaveReachedServer())
        {
            // A repeated POST could act twice (a usage report would count twice).
            log.error ("HTTP request failed: connection lost after the request was sent, not retried");
            return {};
        }

        log.warn ("HTTP request failed: could not create stream \xE2\x80\x94 retrying in 2s...");
        attempt.reset();

        if (! inFlight.waitBeforeRetry (retryDelayMs))
        {
            log.error ("HTTP request failed: client shutting down, not retried");
            return {};
        }

        attempt = std::make_unique<Attempt> (target, isPost, inFlight);
        log.info (std::string ("Retry createInputStream returned: ") + outcome (*attempt));

        if (! attempt->isOpen())
        {
            log.error ("HTTP request failed after retry: could not create stream");
            return {};
        }
    }

    return attempt->read();
}
} // namespace backend
