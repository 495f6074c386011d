#include "DragOutFetch.h"

#include "DragCache.h"
#include "Logger.h"
#include "SafeLeafName.h"

#include <BlockBlobClient.h>
#include <SasUrl.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

namespace dragout
{
namespace
{
std::string millisSince (juce::uint32 start)
{
    return std::to_string (juce::Time::getMillisecondCounter() - start);
}

std::string describeFile (const juce::File& file)
{
    return file.getFullPathName().toStdString() + " (" + std::to_string (file.getSize()) + " bytes)";
}

/** The blob's client from the scope's cached read grant, or nothing. */
std::optional<storage::BlockBlobClient> blobClientFor (const DragOutRequest& request, const FetchContext& context)
{
    std::string sasUrl, prefix;
    if (! context.findReadGrant || ! context.findReadGrant (request.scope, request.projectId, sasUrl, prefix))
        return std::nullopt;

    const auto container = storage::SasUrl::parse (sasUrl);
    if (! container)
        return std::nullopt;

    return storage::BlockBlobClient (container->withBlobName (prefix + request.blobPath));
}

/** The per-drag folder's file for the item, or an empty File. */
juce::File handOverFileFor (const DragOutRequest& request, const FetchContext& context)
{
    const auto folder = makePerDragFolder (context.dragFolder);
    if (folder == juce::File())
        return {};

    return childInside (folder, makeSafeLeafName (request.itemName));
}

/** Downloads the blob into target; the ETag comes back in etag. */
bool download (const storage::BlockBlobClient& blob, const juce::File& target, std::string& etag,
               const std::atomic<bool>& cancelled)
{
    if (cancelled.load())
        return false;

    const auto result = blob.downloadToFile (target, [&cancelled] { return cancelled.load(); });
    if (! result)
    {
        if (! cancelled.load())
            Logger::getInstance().error ("downloadToTempForDrag failed: " + result.getError().describe());
        return false;
    }

    etag = result.get().etag;
    return true;
}

/** Asks for a read grant of the request's scope on the message thread and
    waits for the answer, at most context.grantWaitMs and never past a
    cancel. True when a grant is cached by then. */
bool awaitFreshReadGrant (const DragOutRequest& request, const FetchContext& context, const std::atomic<bool>& cancelled)
{
    if (! context.requestReadGrant)
        return false;

    struct Answer
    {
        std::mutex lock;
        std::condition_variable arrived;
        std::optional<bool> granted;
    };
    auto answer = std::make_shared<Answer>();

    auto done = [answer] (bool granted)
    {
        {
            const std::scoped_lock lock (answer->lock);
            if (! answer->granted)
                answer->granted = granted;
        }
        answer->arrived.notify_all();
    };

    const bool posted = juce::MessageManager::callAsync ([ask = context.requestReadGrant, done,
                                                          scope = request.scope, projectId = request.projectId]
    {
        try
        {
            ask (scope, projectId, done);
        }
        catch (...)
        {
            done (false);
        }
    });
    if (! posted)
        return false;

    // Short slices, so that a cancel ends the wait soon.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (context.grantWaitMs);
    std::unique_lock lock (answer->lock);
    while (! answer->granted && ! cancelled.load() && std::chrono::steady_clock::now() < deadline)
        answer->arrived.wait_for (lock, std::chrono::milliseconds (50));

    return answer->granted.value_or (false);
}

/** The cached copy when its recorded ETag matches the blob's current one, or
    when no read grant can be had to check it. A check that fails, and an
    empty ETag, count as no match. */
juce::File validCachedCopy (const DragOutRequest& request, const FetchContext& context, const std::atomic<bool>& cancelled)
{
    const auto key = request.cacheKey();
    const auto cached = context.cache->getCachedFile (key, [&cancelled] { return cancelled.load(); });
    if (! cached.existsAsFile())
        return {};

    const auto cachedEtag = context.cache->getCachedEtag (key);
    auto blob = blobClientFor (request, context);
    if (! blob && awaitFreshReadGrant (request, context, cancelled))
        blob = blobClientFor (request, context);

    if (cancelled.load())
        return {};

    if (! blob)
    {
        // Without any grant nothing could be downloaded either: the copy the
        // cache holds is the best there is.
        Logger::getInstance().info ("dragOperationStarted: no read grant to check the cached copy, using it unchecked");
        return cached;
    }

    const auto properties = blob->getProperties ([&cancelled] { return cancelled.load(); });
    if (cancelled.load())
        return {};
    if (! properties)
    {
        Logger::getInstance().warn ("dragOperationStarted: ETag check failed (" + properties.getError().describe() + "), downloading again");
        return {};
    }

    const auto& remoteEtag = properties.get().etag;
    if (cachedEtag.empty() || remoteEtag.empty() || cachedEtag != remoteEtag)
    {
        Logger::getInstance().info ("dragOperationStarted: ETag mismatch (cached=" + cachedEtag + ", remote=" + remoteEtag + "), invalidating cache");
        context.cache->invalidate (key, [&cancelled] { return cancelled.load(); });
        return {};
    }
    return cached;
}

/** Removes the per-drag folder of a fetch that was cancelled after making it. */
void removePerDragFolder (const juce::File& file)
{
    if (file != juce::File())
        file.getParentDirectory().deleteRecursively();
}
} // namespace

juce::File makePerDragFolder (const juce::File& dragFolder)
{
    dragFolder.createDirectory();

    auto& random = juce::Random::getSystemRandom();
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto name = "drag-" + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);
        const auto folder = dragFolder.getChildFile (name);
        if (! folder.exists() && folder.createDirectory().wasOk())
            return folder;
    }
    return {};
}

bool linkOrCopy (const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::create_hard_link (std::filesystem::u8path (source.getFullPathName().toStdString()),
                                       std::filesystem::u8path (target.getFullPathName().toStdString()), error);
    return ! error || source.copyFileTo (target);
}

void fetchForDrag (const DragOutRequest& request, const FetchContext& context, const std::atomic<bool>& cancelled,
                   const std::function<void (const juce::File&)>& onReady)
{
    const auto start = juce::Time::getMillisecondCounter();

    if (const auto cached = validCachedCopy (request, context, cancelled); cached != juce::File() && ! cancelled.load())
    {
        // The host gets a name of its own: the cache may evict or replace its copy later.
        const auto handOver = handOverFileFor (request, context);
        if (handOver != juce::File() && linkOrCopy (cached, handOver))
        {
            // A link shares the cache copy's times, and a copy may keep them:
            // the drag folder's clean-up ages files by their modification
            // time, and must count from this drag, not from the download.
            handOver.setLastModificationTime (juce::Time::getCurrentTime());

            if (cancelled.load())
            {
                removePerDragFolder (handOver);
                onReady ({});
                return;
            }

            Logger::getInstance().info ("dragOperationStarted: cache hit in " + millisSince (start) + "ms: " + describeFile (handOver));
            onReady (handOver);
            context.cache->flushManifest ([&cancelled] { return cancelled.load(); });   // the hit's access time, after the host has its file
            return;
        }
        removePerDragFolder (handOver);
    }

    juce::File target;
    std::string etag;
    const auto blob = cancelled.load() ? std::optional<storage::BlockBlobClient>() : blobClientFor (request, context);
    if (blob && ! cancelled.load())
    {
        target = handOverFileFor (request, context);
        if (target != juce::File() && ! download (*blob, target, etag, cancelled))
        {
            removePerDragFolder (target);
            target = juce::File();
        }
    }

    if (cancelled.load())
    {
        removePerDragFolder (target);
        onReady ({});
        return;
    }

    if (! target.existsAsFile())
    {
        Logger::getInstance().warn ("Pre-download failed after " + millisSince (start) + "ms");
        onReady ({});
        return;
    }

    Logger::getInstance().info ("Pre-download completed in " + millisSince (start) + "ms: " + describeFile (target));
    onReady (target);
    context.cache->store (request.cacheKey(), target, etag, target.getSize(), [&cancelled] { return cancelled.load(); });
}
} // namespace dragout
