#include "DragOutFetch.h"

#include "DragCache.h"
#include "Logger.h"
#include "SafeLeafName.h"

#include <BlockBlobClient.h>
#include <SasUrl.h>

namespace dragout
{
namespace
{
constexpr size_t chunkBytes = 1 << 20;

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

/** Streams the blob into target through a partial file beside it. The ETag
    comes back in etag. */
bool download (const storage::BlockBlobClient& blob, const juce::File& target, std::string& etag,
               const std::atomic<bool>& cancelled)
{
    auto opened = blob.openDownload();
    if (! opened)
    {
        Logger::getInstance().error ("downloadToTempForDrag failed: " + opened.getError().describe());
        return false;
    }

    auto& body = *opened.get();
    const auto partial = target.getSiblingFile (target.getFileName() + ".part");
    bool complete = false;
    {
        juce::FileOutputStream out (partial);
        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        {
            Logger::getInstance().error ("downloadToTempForDrag failed: cannot write " + partial.getFullPathName().toStdString());
            return false;
        }

        juce::HeapBlock<char> chunk (chunkBytes);
        for (;;)
        {
            if (cancelled.load())
                break;

            const auto n = body.read (chunk.getData(), chunkBytes);
            if (n == 0)
            {
                complete = ! body.getError().has_value();
                break;
            }
            if (! out.write (chunk.getData(), n))
                break;
        }
        out.flush();
        complete = complete && out.getStatus().wasOk();
    }

    if (body.getError())
        Logger::getInstance().error ("downloadToTempForDrag failed: " + body.getError()->describe());

    if (! complete || ! partial.moveFileTo (target))
    {
        partial.deleteFile();
        return false;
    }

    etag = body.getProperties().etag;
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

juce::File fetchForDrag (const DragOutRequest& request, const FetchContext& context, const std::atomic<bool>& cancelled)
{
    const auto start = juce::Time::getMillisecondCounter();

    if (const auto cached = validCachedCopy (request, context); cached != juce::File())
    {
        // The host gets a copy of its own: the cache may evict or replace its file later.
        const auto handOver = handOverFileFor (request, context);
        if (handOver != juce::File() && cached.copyFileTo (handOver))
        {
            Logger::getInstance().info ("dragOperationStarted: cache hit in " + millisSince (start) + "ms: " + describeFile (handOver));
            return handOver;
        }
    }

    juce::File result;
    if (const auto blob = blobClientFor (request, context))
    {
        const auto target = handOverFileFor (request, context);
        std::string etag;
        if (target != juce::File() && download (*blob, target, etag, cancelled))
        {
            context.cache->store (request.cacheKey(), target, etag, target.getSize());
            result = target;
        }
        else if (target != juce::File())
        {
            target.getParentDirectory().deleteRecursively();
        }
    }

    if (result.existsAsFile())
        Logger::getInstance().info ("Pre-download completed in " + millisSince (start) + "ms: " + describeFile (result));
    else
        Logger::getInstance().warn ("Pre-download failed after " + millisSince (start) + "ms");

    return result;
}
} // namespace dragout
