#include "DownloadJob.h"

#include "DownloadPartials.h"

#include <BlobServiceFormats.h>
#include <BlockBlobClient.h>
#include <HttpSession.h>
#include <Logger.h>

namespace itemcommands
{
namespace
{
/** The download's partial file, removed when the job ends (a few tries: on
    Windows a scanner may hold a new file for a moment). */
struct PartialFile
{
    const juce::File file;
    ~PartialFile()
    {
        for (int attempt = 0; attempt < 5 && ! file.deleteFile(); ++attempt)
            juce::Thread::sleep (50);
    }
    const juce::File& getFile() const noexcept { return file; }
};

DownloadJob::Result failure (const std::string& why)
{
    return { DownloadJob::Outcome::failed, why, 0 };
}

DownloadJob::Result cancelledResult()
{
    return { DownloadJob::Outcome::cancelled, "download cancelled", 0 };
}
} // namespace

DownloadJob::DownloadJob (std::string url, juce::File targetFile)
    : grantUrl (std::move (url)), target (std::move (targetFile))
{
}

void DownloadJob::cancel()
{
    const std::scoped_lock lock (commitLock);
    cancelled.store (true);
}

bool DownloadJob::replaceTarget (const juce::File& temporary)
{
    // A few attempts: on Windows a scanner may hold the new file for a moment.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        {
            const std::scoped_lock lock (commitLock);
            if (cancelled.load())
                return false;
            if (temporary.replaceFileIn (target))
                return true;
        }
        juce::Thread::sleep (50);
    }
    return false;
}

DownloadJob::Result DownloadJob::run (const Progress& onProgress)
{
    const storage::AbortTest shouldAbort = [this] { return cancelled.load(); };
    if (cancelled.load())
        return cancelledResult();

    const auto blob = storage::BlockBlobClient::fromUrl (grantUrl);
    if (! blob)
        return failure (blob.getError().describe());

    // The length and ETag the bytes must match.
    const auto properties = blob.get().getProperties (shouldAbort);
    if (cancelled.load())
        return cancelledResult();
    if (! properties)
        return failure (properties.getError().describe());

    const auto expected = properties.get();
    if (target.getParentDirectory() == juce::File() || ! target.getParentDirectory().isDirectory())
        return failure ("the destination folder does not exist");

    // A download that a crash cut short left its partial file here.
    if (const auto removed = partials::removeStale (target.getParentDirectory(), juce::Time::currentTimeMillis(), target);
        removed > 0)
        Logger::getInstance().info ("Download: removed " + std::to_string (removed) + " stale partial file(s) of earlier downloads");

    // Beside the target, so that replacing it is a rename on one volume.
    // It goes however the job ends, thrown out of included; once it has
    // replaced the target there is nothing left to remove.
    const PartialFile temporary { partials::fileFor (target) };
    std::int64_t written = 0;
    bool writeFailed = false, tooLong = false;
    storage::HttpResponse response;

    {
        // Unbuffered: each chunk is written as it comes, so a failed write
        // shows at once.
        juce::FileOutputStream out (temporary.getFile(), 0);
        if (! out.openedOk())
            return failure ("Failed to open destination file for writing");

        storage::HttpRequest get;
        get.url = blob.get().getUrl().toString();
        if (! expected.etag.empty())
            get.headers.push_back ("If-Match: " + expected.etag);   // a blob replaced meanwhile fails the request
        get.shouldAbort = shouldAbort;
        get.onBody = [&] (const char* data, std::size_t bytes)
        {
            // Under the lock cancel() takes: once it has returned, nothing more is written.
            const std::scoped_lock lock (commitLock);
            if (cancelled.load())
                return false;
            if (written + (std::int64_t) bytes > expected.sizeBytes)
            {
                tooLong = true;
                return false;
            }
            writeFailed = ! out.write (data, bytes);
            written += (std::int64_t) bytes;
            return ! writeFailed;
        };

        // Progress goes out between chunks, outside the lock.
        get.onBody = [write = std::move (get.onBody), &written, &expected, &onProgress] (const char* data, std::size_t bytes)
        {
            if (! write (data, bytes))
                return false;
            if (onProgress)
                onProgress (written, expected.sizeBytes);
            return true;
        };

        storage::HttpSession session;
        response = session.perform (get);

        if (cancelled.load())
            return cancelledResult();
        if (writeFailed || out.getStatus().failed())
            return failure ("the destination file could not be written");
    }

    if (tooLong)
        return failure ("more bytes arrived than the blob's length of " + std::to_string (expected.sizeBytes));
    if (! response.isSuccess())
        return failure (storage::formats::errorFrom (response, "download blob").describe());

    const auto received = storage::formats::propertiesFromHeaders (response);
    if (response.header ("content-length").empty() || received.sizeBytes != expected.sizeBytes || written != expected.sizeBytes)
        return failure (std::to_string (written) + " bytes arrived of " + std::to_string (expected.sizeBytes) + " expected");
    if (! expected.etag.empty() && ! received.etag.empty() && received.etag != expected.etag)
        return failure ("the blob changed during the download");

    if (! replaceTarget (temporary.getFile()))
        return cancelled.load() ? cancelledResult() : failure ("the destination file could not be replaced");

    return { Outcome::done, {}, written };
}
} // namespace itemcommands
