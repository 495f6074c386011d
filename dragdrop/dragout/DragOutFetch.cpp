#include "DragOutFetch.h"

#include "DragCache.h"
#include "Logger.h"
#include "SafeLeafName.h"

#include <BlockBlobClient.h>
#include <SasUrl.h>

#include <filesystem>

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

    const auto result = blob.downloadToFile (target);
    if (! result)
    {
        Logger::getInstance().error ("downloadToTempForDrag failed: " + result.getError().describe());
        return false;
    }

    etag = result.get().etag;
    return true;
}

/** The cached copy when its recorded ETag matches the blob's current one.
    An ETag that cannot be checked, and an empty one, count as no match. */
juce::File validCachedCopy (const DragOutRequest& request, const FetchContext& context)
{
    const auto key = request.cacheKey();
    const auto cached = context.cache->getCachedFile (key);
    if (! cached.existsAsFile())
        return {};

    const auto cachedEtag = context.cache->getCachedEtag (key);
    const auto blob = blobClientFor (request, context);
    if (! blob)
    {
        Logger::getInstance().info ("dragOperationStarted: no read grant to check the cached copy, downloading again");
        return {};
    }

    const auto properties = blob->getProperties();
    if (! properties)
    {
        Logger::getInstance().warn ("dragOperationStarted: ETag check failed (" + properties.getError().describe() + "), downloading again");
        return {};
    }

    const auto& remoteEtag = properties.get().etag;
    if (cachedEtag.empty() || remoteEtag.empty() || cachedEtag != remoteEtag)
    {
        Logger::getInstance().info ("dragOperationStarted: ETag mismatch (cached=" + cachedEtag + ", remote=" + remoteEtag + "), invalidating cache");
        context.cache->invalidate (key);
        return {};
    }
    return cached;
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

    if (const auto cached = validCachedCopy (request, context); cached != juce::File())
    {
        // The host gets a name of its own: the cache may evict or replace its copy later.
        const auto handOver = handOverFileFor (request, context);
        if (handOver != juce::File() && linkOrCopy (cached, handOver))
        {
            Logger::getInstance().info ("dragOperationStarted: cache hit in " + millisSince (start) + "ms: " + describeFile (handOver));
            onReady (handOver);
            context.cache->flushManifest();   // the hit's access time, after the host has its file
            return;
        }
    }

    juce::File target;
    std::string etag;
    if (const auto blob = blobClientFor (request, context))
    {
        target = handOverFileFor (request, context);
        if (target != juce::File() && ! download (*blob, target, etag, cancelled))
        {
            target.getParentDirectory().deleteRecursively();
            target = juce::File();
        }
    }

    if (! target.existsAsFile())
    {
        Logger::getInstance().warn ("Pre-download failed after " + millisSince (start) + "ms");
        onReady ({});
        return;
    }

    Logger::getInstance().info ("Pre-download completed in " + millisSince (start) + "ms: " + describeFile (target));
    onReady (target);
    context.cache->store (request.cacheKey(), target, etag, target.getSize());
}
} // namespace dragout
