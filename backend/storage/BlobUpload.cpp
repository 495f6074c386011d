// BlockBlobClient::uploadFromFile: one Put Blob for files up to a limit, else
// blocks sent on a few connections at once and committed with one Put Block
// List. Every request streams its bytes from the file.
#include "BlockBlobClient.h"
#include "BlobServiceFormats.h"
#include "HttpSession.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace storage
{
namespace
{
// The service takes at most 50,000 blocks per blob.
constexpr std::int64_t maxBlocks = 50000;

// A block is sent at most this often; the wait before the next attempt grows
// by retryDelayMs with each failure.
constexpr int maxAttemptsPerBlock = 3;
constexpr int retryDelayMs = 500;

// Blocks are not made smaller than this to keep every connection busy.
constexpr std::int64_t smallestSpreadBlock = 4 * 1024 * 1024;


// Every id of one blob must have the same length: "blk" and six digits,
// nine bytes, which encode to twelve Base64 characters without padding.
std::string blockIdFor (int index)
{
    char raw[16];
    std::snprintf (raw, sizeof (raw), "blk%06d", index);
    return juce::Base64::toBase64 (raw, 9).toStdString();
}

std::string blockListXml (int blockCount)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><BlockList>";
    for (int i = 0; i < blockCount; ++i)
        xml += "<Latest>" + blockIdFor (i) + "</Latest>";
    return xml + "</BlockList>";
}

std::function<std::int64_t (char*, std::size_t)> readerOf (const std::string& text)
{
    auto offset = std::make_shared<std::size_t> (0);
    return [&text, offset] (char* buffer, std::size_t capacity) -> std::int64_t
    {
        const auto n = std::min (capacity, text.size() - *offset);
        std::memcpy (buffer, text.data() + *offset, n);
        *offset += n;
        return (std::int64_t) n;
    };
}

/** Feeds length bytes of the file from start into a request body. Sets
    readFailed when the file gave fewer bytes than asked for. */
std::function<std::int64_t (char*, std::size_t)> fileSliceReader (juce::FileInputStream& input, std::int64_t length,
                                                                  std::shared_ptr<bool> readFailed = {})
{
    auto remaining = std::make_shared<std::int64_t> (length);
    return [&input, remaining, readFailed] (char* buffer, std::size_t capacity) -> std::int64_t
    {
        const auto wanted = (int) std::min<std::int64_t> ((std::int64_t) capacity, *remaining);
        if (wanted == 0)
            return 0;
        const auto got = input.read (buffer, wanted);
        if (got <= 0)
        {
            if (readFailed != nullptr)
                *readFailed = true;
            return -1;   // the file became shorter while it was sent
        }
        *remaining -= got;
        return got;
    };
}

/** Sums the bytes sent by every connection of one upload and reports the
    total, rising, one report at a time. The report runs outside the lock
    (it posts to the message thread): the connection that finds no report
    under way makes it, and goes on reporting while the others raised the
    sum meanwhile; they only leave their figure. */
class ProgressSum
{
public:
    ProgressSum (const BlockBlobClient::UploadOptions& o, std::int64_t t) : options (o), total (t) {}

    void add (std::int64_t bytes)
    {
        const auto now = sent.fetch_add (bytes) + bytes;
        if (! options.onProgress)
            return;

        std::int64_t figure = 0;
        {
            const std::scoped_lock lock (reportMutex);
            if (now <= lastReported)
                return;
            lastReported = now;
            if (reporting)
                return;   // the connection reporting now takes the figure up
            reporting = true;
            figure = now;
        }

        for (;;)
        {
            options.onProgress (figure, total);

            const std::scoped_lock lock (reportMutex);
            if (lastReported == figure)
            {
                reporting = false;
                return;
            }
            figure = lastReported;
        }
    }

private:
    const BlockBlobClient::UploadOptions& options;
    const std::int64_t total;
    std::atomic<std::int64_t> sent { 0 };
    std::mutex reportMutex;
    std::int64_t lastReported = 0;   // under reportMutex: the highest figure taken for a report
    bool reporting = false;          // under reportMutex: a connection is calling onProgress
};

/** The progress hook of one block's requests: hands the growth of its count
    to the sum. counted persists across the attempts of one block, so a block
    sent again adds only the bytes beyond those it reported before. */
std::function<bool (std::int64_t)> progressInto (ProgressSum& sum, std::shared_ptr<std::int64_t> counted)
{
    return [&sum, counted] (std::int64_t sentOfRequest)
    {
        if (sentOfRequest > *counted)
        {
            sum.add (sentOfRequest - *counted);
            *counted = sentOfRequest;
        }
        return true;
    };
}

std::function<bool (std::int64_t)> progressInto (ProgressSum& sum)
{
    return progressInto (sum, std::make_shared<std::int64_t> (0));
}

/** Whether a block whose request failed this way is worth sending again: the
    connection broke or the service was busy or failed inside. Refusals (a
    403 for an expired grant, a 409) would only be refused again. */
bool isTransient (const HttpResponse& response)
{
    if (response.aborted)
        return false;
    if (! response.transportError.empty())
        return true;
    switch (response.status)
    {
        case 408: case 429: case 500: case 502: case 503: case 504: return true;
        default: return false;
    }
}

/** State shared by the threads that send the blocks of one upload. */
struct BlockRun
{
    BlockRun (const SasUrl& u, const juce::File& s, const BlockBlobClient::UploadOptions& o, ProgressSum& p)
        : url (u), source (s), options (o), progress (p) {}

    const SasUrl& url;
    const juce::File& source;
    const BlockBlobClient::UploadOptions& options;
    ProgressSum& progress;
    std::int64_t total = 0;
    std::int64_t blockSize = 0;
    int blockCount = 0;

    std::atomic<int> nextBlock { 0 };
    std::atomic<bool> failed { false };
    std::mutex errorMutex;
    std::optional<BlobError> firstError;

    bool shouldStop() const
    {
        return failed.load() || (options.shouldAbort && options.shouldAbort());
    }

    void fail (BlobError error)
    {
        const std::scoped_lock lock (errorMutex);
        if (! firstError)
            firstError = std::move (error);
        failed = true;
    }

    /** One connection's loop: takes the next block until none is left. */
    void sendBlocks()
    {
        juce::FileInputStream input (source);
        if (! input.openedOk())
            return fail (BlobError::local ("upload failed: the file could not be opened"));

        HttpSession session;   // one connection for all blocks of this thread
        for (int index = nextBlock++; index < blockCount; index = nextBlock++)
        {
            if (shouldStop())
                return;

            const auto start = (std::int64_t) index * blockSize;
            const auto length = std::min (blockSize, total - start);
            if (! sendBlock (session, input, index, start, length))
                return;
        }
    }

    /** One block, sent again after a transient failure (a broken connection,
        a busy service) up to maxAttemptsPerBlock times: a late failure in a
        large upload costs one block, not the upload. */
    bool sendBlock (HttpSession& session, juce::FileInputStream& input, int index, std::int64_t start, std::int64_t length)
    {
        const auto counted = std::make_shared<std::int64_t> (0);
        for (int attempt = 1;; ++attempt)
        {
            if (! input.setPosition (start))
            {
                fail (BlobError::local ("upload failed: the file could not be read"));
                return false;
            }

            const auto readFailed = std::make_shared<bool> (false);
            HttpRequest put;
            put.method = "PUT";
            put.url = url.toString ("comp=block&blockid=" + SasUrl::escapeComponent (blockIdFor (index)));
            put.bodyLength = length;
            put.readBody = fileSliceReader (input, length, readFailed);
            put.shouldAbort = [this] { return shouldStop(); };
            put.onUploadProgress = progressInto (progress, counted);

            const auto response = session.perform (put);
            if (response.isSuccess())
                return true;
            if (shouldStop())
                return false;

            if (attempt >= maxAttemptsPerBlock || *readFailed || ! isTransient (response))
            {
                fail (formats::errorFrom (response, "upload block " + std::to_string (index + 1)
                                                        + " of " + std::to_string (blockCount)));
                return false;
            }

            if (! waitBeforeRetry (attempt))
                return false;
        }
    }

    /** Sleeps a little longer after each failed attempt, in short steps so
        that a stop is not kept waiting. False when the upload was stopped. */
    bool waitBeforeRetry (int failedAttempts)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) (retryDelayMs * failedAttempts);
        while (juce::Time::getMillisecondCounter() < until)
        {
            if (shouldStop())
                return false;
            juce::Thread::sleep (20);
        }
        return ! shouldStop();
    }
};

// Few large blocks, as large as options.blockSize allows; a file that would
// fill fewer blocks than there are connections is spread over all of them.
std::int64_t blockSizeFor (std::int64_t total, const BlockBlobClient::UploadOptions& options)
{
    const auto connections = std::clamp (options.parallelBlocks, 1, 16);
    const auto spread = std::max<std::int64_t> (smallestSpreadBlock, (total + connections - 1) / connections);
    const auto size = std::min (std::max<std::int64_t> (options.blockSize, 1), spread);
    return std::max (size, (total + maxBlocks - 1) / maxBlocks);
}

BlobError abortedError()
{
    return BlobError::local ("upload cancelled");
}
} // namespace

Result<BlobProperties> BlockBlobClient::uploadFromFile (const juce::File& source, const UploadOptions& options) const
{
    const auto total = source.existsAsFile() ? source.getSize() : -1;
    if (total < 0)
        return BlobError::local ("upload failed: the file could not be opened");
    if (total == 0)
        return uploadEmpty (options.onlyIfAbsent, options.shouldAbort);   // the same stop as any upload

    ProgressSum progress (options, total);
    HttpSession session;

    if (total <= options.singleRequestLimit)
    {
        juce::FileInputStream input (source);
        if (! input.openedOk())
            return BlobError::local ("upload failed: the file could not be opened");

        HttpRequest put;
        put.method = "PUT";
        put.url = url.toString();
        put.headers.push_back ("x-ms-blob-type: BlockBlob");
        if (options.onlyIfAbsent)
            put.headers.push_back ("If-None-Match: *");
        put.bodyLength = total;
        put.readBody = fileSliceReader (input, total);
        put.shouldAbort = options.shouldAbort;
        put.onUploadProgress = progressInto (progress);

        const auto response = session.perform (put);
        if (response.aborted && options.shouldAbort && options.shouldAbort())
            return abortedError();
        if (! response.isSuccess())
            return formats::errorFrom (response, "upload blob");

        auto properties = formats::propertiesFromHeaders (response);
        properties.sizeBytes = total;   // the answer's own Content-Length is that of its empty body
        return properties;
    }

    BlockRun run (url, source, options, progress);
    run.total = total;
    run.blockSize = blockSizeFor (total, options);
    run.blockCount = (int) ((total + run.blockSize - 1) / run.blockSize);

    {
        // Every helper thread is joined before this block ends.
        const auto helpers = std::clamp (options.parallelBlocks, 1, 16) - 1;
        std::vector<std::thread> threads;
        for (int i = 0; i < std::min (helpers, run.blockCount - 1); ++i)
        {
            try { threads.emplace_back ([&run] { run.sendBlocks(); }); }
            catch (const std::system_error&) { break; }   // fewer connections, same result
        }
        run.sendBlocks();
        for (auto& t : threads)
            t.join();
    }

    if (options.shouldAbort && options.shouldAbort())
        return abortedError();
    if (run.firstError)
        return *run.firstError;

    const auto xml = blockListXml (run.blockCount);
    HttpRequest commit;
    commit.method = "PUT";
    commit.url = url.toString ("comp=blocklist");
    commit.headers.push_back ("Content-Type: application/xml");
    if (options.onlyIfAbsent)
        commit.headers.push_back ("If-None-Match: *");
    commit.bodyLength = (std::int64_t) xml.size();
    commit.readBody = readerOf (xml);
    commit.shouldAbort = options.shouldAbort;

    const auto response = session.perform (commit);
    if (response.aborted)
        return abortedError();
    if (! response.isSuccess())
        return formats::errorFrom (response, "commit block list");

    auto properties = formats::propertiesFromHeaders (response);
    properties.sizeBytes = total;   // the commit's own Content-Length is that of its empty body
    return properties;
}
} // namespace storage
