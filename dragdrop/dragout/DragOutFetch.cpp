#include "DragOutFetch.h"

#include "DragCache.h"
#include "Logger.h"
#include "SafeLeafName.h"

#include <BlockBlobClient.h>
#include <SasUrl.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace dragout
{
namespace
{
// Why a drag got no file, as the page's status says it after "Drag failed: ".
constexpr const char* noGrantFailure = "no access to its storage";
constexpr const char* dragFolderFailure = "the temporary drag folder cannot be written";
constexpr const char* downloadFailure = "the download failed";
constexpr const char* diskFullFailure = "not enough free space on the disk";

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
    if (! context.findReadGrant || ! context.findReadGrant (request.scope, sasUrl, prefix))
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

/** What the drag cache asks, under its lock, before a fetch's call writes. */
DragCache::StopCheck stopCheckOf (const FetchControl& control)
{
    return [&control] { return control.isStopped(); };
}

/** How a download ended. */
enum class Downloaded { done, refused, failed };

/** True for the answers the storage service gives a grant it does not take
    (expired, revoked, or signed with a key it no longer has). */
bool isRefusal (const storage::BlobError& error)
{
    return error.status == 401 || error.status == 403;
}

/** Downloads the blob into target; the ETag comes back in etag. */
Downloaded download (const storage::BlockBlobClient& blob, const juce::File& target, std::string& etag,
                     const FetchControl& control)
{
    if (control.isStopped())
        return Downloaded::failed;

    const auto result = blob.downloadToFile (target, [&control] { return control.isStopped(); });
    if (! result)
    {
        if (control.isStopped())
            return Downloaded::failed;
        Logger::getInstance().error ("downloadToTempForDrag failed: " + result.getError().describe());
        return isRefusal (result.getError()) ? Downloaded::refused : Downloaded::failed;
    }

    etag = result.get().etag;
    return Downloaded::done;
}

/** The read grant one fetch works with: the cached one, and one request
    for it at most, when none is cached or the service refused the cached
    one. Fetch thread. */
class ReadAccess
{
public:
    ReadAccess (const DragOutRequest& r, const FetchContext& c, FetchControl& f)
        : request (r), context (c), control (f) {}

    /** The blob's client from the cached grant, or nothing. */
    std::optional<storage::BlockBlobClient> cached() const
    {
        return control.isStopped() ? std::nullopt : blobClientFor (request, context);
    }

    /** Asks for a grant of the request's scope, for its user, on the message
        thread (FetchControl::askMessageThread), the first time only; with
        refused, the cached one is dropped first. The blob's client from the
        grant cached by then, or nothing. */
    std::optional<storage::BlockBlobClient> askOnce (bool refused)
    {
        if (asked || ! context.requestReadGrant || control.isStopped())
            return std::nullopt;
        asked = true;

        if (refused)
            Logger::getInstance().info ("Pre-download: the storage refused the read grant, asking for a new one");

        const bool granted = control.askMessageThread ([ask = context.requestReadGrant, user = request.user,
                                                        scope = request.scope, refused] (FetchControl::Answer done)
        {
            ask (user, scope, refused, std::move (done));
        }, std::chrono::milliseconds (context.grantWaitMs));

        return granted ? cached() : std::nullopt;
    }

private:
    const DragOutRequest& request;
    const FetchContext& context;
    FetchControl& control;
    bool asked = false;
};

/** The cached copy when its recorded ETag matches the blob's current one, or
    when no read grant can be had to check it: none is cached and none came
    in time, or the drop already waits on the message thread, through which
    alone one could come. A check that fails, and an empty ETag, count as no
    match. */
juce::File validCachedCopy (const DragOutRequest& request, const FetchContext& context, FetchControl& control,
                            ReadAccess& access)
{
    const auto key = request.cacheKey();
    const auto cached = context.cache.getCachedFile (key, stopCheckOf (control));
    if (! cached.existsAsFile())
        return {};

    const auto cachedEtag = context.cache.getCachedEtag (key);
    auto blob = access.cached();
    if (! blob)
        blob = access.askOnce (false);

    if (control.isStopped())
        return {};

    if (! blob)
    {
        // Without any grant nothing could be downloaded either: the copy the
        // cache holds is the best there is.
        Logger::getInstance().info (control.isMessageThreadWaiting()
                                        ? "dragOperationStarted: the drop cannot wait for a read grant to check the cached copy, using it unchecked"
                                        : "dragOperationStarted: no read grant to check the cached copy, using it unchecked");
        return cached;
    }

    const auto properties = blob->getProperties ([&control] { return control.isStopped(); });
    if (control.isStopped())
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
        context.cache.invalidate (key, stopCheckOf (control));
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

    // One generator per call: fetches of several drags run on threads of
    // their own, and the shared system generator is not safe across threads.
    juce::Random random;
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

void fetchForDrag (const DragOutRequest& request, const FetchContext& context, FetchControl& control,
                   const std::function<void (const FetchOutcome&)>& onReady)
{
    const auto start = juce::Time::getMillisecondCounter();

    ReadAccess access (request, context, control);
    if (const auto cached = validCachedCopy (request, context, control, access); cached != juce::File() && ! control.isStopped())
    {
        // The host gets a name of its own: the cache may evict or replace its
        // copy later. A link shares the copy's modification time, which the
        // cache set to this drag's when it found the copy: the drag folder's
        // clean-up ages the hand-over from now.
        const auto handOver = handOverFileFor (request, context);
        if (handOver != juce::File() && linkOrCopy (cached, handOver))
        {
            if (control.isStopped())
            {
                removePerDragFolder (handOver);
                onReady ({});
                return;
            }

            Logger::getInstance().info ("dragOperationStarted: cache hit in " + millisSince (start) + "ms: " + describeFile (handOver));
            onReady ({ handOver, {} });
            context.cache.flushManifest (stopCheckOf (control));   // the hit's times, after the host has its file
            return;
        }
        removePerDragFolder (handOver);
    }

    juce::File target;
    std::string etag;
    juce::String failure;
    auto blob = access.cached();
    if (! blob)
        blob = access.askOnce (false);   // none cached, or it expired

    if (! blob)
    {
        failure = noGrantFailure;
    }
    else if (! control.isStopped())
    {
        target = handOverFileFor (request, context);
        auto downloaded = target == juce::File() ? Downloaded::failed : download (*blob, target, etag, control);
        if (downloaded == Downloaded::refused)
            if (const auto renewed = access.askOnce (true))
                downloaded = download (*renewed, target, etag, control);

        if (target == juce::File())
        {
            failure = dragFolderFailure;
        }
        else if (downloaded != Downloaded::done)
        {
            removePerDragFolder (target);
            target = juce::File();
            failure = downloaded == Downloaded::refused ? noGrantFailure
                    : context.dragFolder.getBytesFreeOnVolume() < request.sizeBytes ? diskFullFailure
                                                                                     : downloadFailure;
        }
    }

    if (control.isStopped())
    {
        removePerDragFolder (target);
        onReady ({});
        return;
    }

    if (! target.existsAsFile())
    {
        Logger::getInstance().warn ("Pre-download failed after " + millisSince (start) + "ms");
        onReady ({ {}, failure.isNotEmpty() ? failure : juce::String (downloadFailure) });
        return;
    }

    Logger::getInstance().info ("Pre-download completed in " + millisSince (start) + "ms: " + describeFile (target));
    onReady ({ target, {} });
    context.cache.store (request.cacheKey(), target, etag, target.getSize(), stopCheckOf (control));
}
} // namespace dragout
