// The upload decision, the write grant, the upload job and its progress, the
// usage report.
#include "UploadPipeline.h"
#include "UploadFailureRow.h"
#include "DetachedUsageReports.h"
#include "TransferQueue.h"
#include "UploadItem.h"
#include "UploadTexts.h"

#include <BlobNames.h>
#include <BlockBlobClient.h>
#include <Logger.h>

#include <algorithm>

namespace
{
Logger& log() { return Logger::getInstance(); }

constexpr std::int64_t progressBarThresholdBytes = 1048576;

/** The storage account named in a grant URL, for the log: the host name's
    first label ("account.blob.core..."), or the path's first segment for the
    local emulator ("127.0.0.1:port/account/..."). */
std::string accountOf (const std::string& sasUrl)
{
    const auto scheme = sasUrl.find ("://");
    if (scheme == std::string::npos)
        return {};
    const auto hostStart = scheme + 3;
    const auto suffix = sasUrl.find (".blob.", hostStart);
    const auto pathStart = sasUrl.find ('/', hostStart);
    if (suffix != std::string::npos && (pathStart == std::string::npos || suffix < pathStart))
        return sasUrl.substr (hostStart, suffix - hostStart);
    return {};
}
} // namespace

void UploadPipeline::performUpload (Item item)
{
    log().info ("FileManagerView::performUpload called for: " + storage::blobnames::forLog (item->relativeBlobPath)
                + " (scope: " + item->scope + ", isReplace: " + (item->isReplace ? "yes" : "no") + ")");

    if (item->cancelled->load())
        return endCancelled (item);

    const auto who = page.getCredentials();
    if (who.provider.empty() || who.accessToken.empty())
        return endFailed (item, UploadFailureRow::noCredentials());

    page.setLabelText ("Uploading " + item->displayName + "...");

    item->fileSizeBytes = juce::File (juce::String::fromUTF8 (item->localPath.c_str())).getSize();
    const auto sizeMB = (double) item->fileSizeBytes / 1048576.0;

    // A Replace frees the old file's space as it takes the new one's, so it
    // passes no gate; but only when the stored file's size is known. A
    // Replace chosen because the check could not be made may well write a
    // new file, which must not slip past the quota.
    if (! item->isReplace || item->replacedBytes < 0)
    {
        const auto quota = page.getQuota();
        if (quota.usedMB + sizeMB > quota.limitMB)
            return endFailed (item, UploadFailureRow::overQuota (uploadtexts::quotaExceeded (sizeMB, quota.usedMB, quota.limitMB)));
    }

    item->showFileProgress = item->tracker == nullptr && item->fileSizeBytes > progressBarThresholdBytes;
    if (item->showFileProgress || (item->tracker != nullptr && ! page.isProgressVisible()))
        page.setProgress (0.0);

    if (item->isReplace)
        log().info ("Replace: the stored file is replaced only when the new one is complete");

    requestWriteGrant (item);
}

void UploadPipeline::requestWriteGrant (Item item)
{
    const auto who = page.getCredentials();
    grants->getBlobSasToken (who.provider, who.accessToken, item->scope, "write", item->relativeBlobPath, item->projectId,
        [this, alive = aliveFlag, item] (const std::string& sasUrl, const std::string&)
        {
            if (! alive->load())
                return;
            const auto account = accountOf (sasUrl);
            log().info (account.empty() ? std::string ("Got blob-level write SAS token, launching upload thread...")
                                        : "Got blob-level write SAS token, uploading to: " + account);
            startUpload (item, sasUrl);
        },
        [this, alive = aliveFlag, item] (const std::string& message)
        {
            const auto row = UploadFailureRow::writeGrantRefused (message);
            log().error (row.logLine);
            if (alive->load())
                endFailed (item, UploadFailureRow { UploadFailureRow::Level::none, {}, row.statusText, row.statusAlways,
                                              row.alertText, row.hidesProgress });
        });
}

void UploadPipeline::startUpload (Item item, const std::string& sasUrl)
{
    auto job = [this, alive = aliveFlag, item, sasUrl, usageTracker = usage, who = page.getCredentials()]
    {
        log().info ("Upload thread started for: " + storage::blobnames::forLog (item->displayName.toStdString()));

        auto lastSent = std::make_shared<std::int64_t> (0);
        storage::BlockBlobClient::UploadOptions options;
        options.onlyIfAbsent = ! item->isReplace;
        options.shouldAbort = [cancelled = item->cancelled]
        {
            return cancelled->load() || TransferQueue::getInstance().isStopping();
        };
        options.onProgress = [this, alive, item, lastSent] (std::int64_t sent, std::int64_t length)
        {
            if (! alive->load())
                return;
            if (auto* tracker = item->tracker.get())
            {
                const auto delta = sent - *lastSent;
                *lastSent = sent;
                const auto before = tracker->uploadedBytes.fetch_add (delta);
                const auto total = tracker->totalBytes.load();
                if (total <= 0)
                    return;
                const auto fraction = std::min (1.0, (double) (before + delta) / (double) total);
                post (alive, [this, fraction] { page.setProgress (fraction); });
            }
            else if (item->showFileProgress && length > 0)
            {
                const auto fraction = std::min (1.0, (double) sent / (double) length);
                post (alive, [this, item, fraction]
                {
                    page.setProgress (fraction);
                    page.setLabelText ("Uploading " + item->displayName + " (" + juce::String ((int) (fraction * 100.0)) + "%)");
                });
            }
        };

        auto blob = storage::BlockBlobClient::fromUrl (sasUrl);
        auto result = blob ? blob.get().uploadFromFile (juce::File (juce::String::fromUTF8 (item->localPath.c_str())), options)
                           : storage::Result<storage::BlobProperties> (blob.getError());

        if (options.shouldAbort())
        {
            log().info ("Upload cancelled: " + storage::blobnames::forLog (item->relativeBlobPath));
            return post (alive, [this, item] { endCancelled (item); });
        }

        if (! result)
        {
            const auto& error = result.getError();
            const bool appeared = options.onlyIfAbsent && (error.status == 409 || error.status == 412);
            auto row = appeared ? UploadFailureRow::appearedMeanwhile (storage::blobnames::forLog (item->relativeBlobPath))
                                : UploadFailureRow::uploadFailed (error.describe());
            if (row.level == UploadFailureRow::Level::warn)
                log().warn (row.logLine);
            else
                log().error (row.logLine);
            row.level = UploadFailureRow::Level::none;
            // A grant the service refused would be served from the cache
            // again: the next try fetches a new one.
            return post (alive, [this, item, row, appeared]
            {
                if (! appeared)
                    grants->invalidateBlob (item->scope, "write", item->relativeBlobPath, item->projectId);
                endFailed (item, row);
            });
        }

        log().info ("Upload successful, tracking usage...");
        if (item->isReplace)
            log().info ("Usage change of the replace: " + std::to_string (item->usageDeltaBytes()) + " bytes");

        // The report goes out whether or not the page still lives: the
        // holder keeps the tracker until the backend has answered.
        detachedusage::report (usageTracker, who.provider, who.accessToken, item->usageDeltaBytes(),
            [this, alive, item] (double usedMB, double totalMB)
            {
                if (! alive->load())
                    return;
                log().info ("Usage tracked: " + juce::String::formatted ("%f", usedMB).toStdString() + " / "
                            + juce::String::formatted ("%f", totalMB).toStdString() + " MB");
                page.storageQuotaChanged (totalMB, usedMB);
                endUploaded (item, true);
            },
            [this, alive, item] (const std::string& message)
            {
                log().error ("Usage tracking failed: " + message);
                if (alive->load())
                    endUploaded (item, false);
            });
    };

    if (! TransferQueue::getInstance().add (std::move (job)))
        endFailed (item, UploadFailureRow::notQueued());
}
