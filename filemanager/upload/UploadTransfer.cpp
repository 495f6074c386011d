#include "UploadTransfer.h"

#include "DetachedUsageReports.h"
#include "JobGuard.h"
#include "TransferQueue.h"
#include "UploadEndings.h"
#include "UploadFailureRow.h"
#include "UploadItem.h"
#include "UploadTexts.h"

#include <BlobNames.h>
#include <BlockBlobClient.h>
#include <Logger.h>
#include <SasTokenManager.h>
#include <StorageUsageTracker.h>

#include <algorithm>
#include <atomic>

namespace
{
Logger& log() { return Logger::getInstance(); }

/** The storage account named in a grant URL, for the log: the host name's
    first label ("account.blob.core..."); nothing for the local emulator. */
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

/** The latest progress figure of one upload, for the message thread. The
    upload's threads put each figure and post only when no post of it waits
    yet, so a fast upload keeps at most one message of its progress in the
    queue, and that message shows the latest figure when it runs. While the
    message thread keeps up, every figure the transfer reports (one per
    256 KiB sent) is shown. */
class LatestProgress
{
public:
    /** Upload threads, one call at a time. True when the caller is to post a
        message that takes the figure. */
    bool put (double fraction) noexcept
    {
        latest.store (fraction);
        return ! waiting.exchange (true);
    }

    /** Message thread: the latest figure; the next put posts again. */
    double take() noexcept
    {
        waiting.store (false);
        return latest.load();
    }

private:
    std::atomic<double> latest { 0.0 };
    std::atomic<bool> waiting { false };
};
} // namespace

UploadTransfer::UploadTransfer (filemanager::PagePort& p, std::shared_ptr<SasTokenManager> g,
                                std::shared_ptr<StorageUsageTracker> u, UploadEndings& e)
    : page (p), grants (std::move (g)), usage (std::move (u)), endings (e)
{
}

UploadTransfer::~UploadTransfer()
{
    // Running uploads go on; nothing they post reaches the page any more.
    alive->store (false);
}

void UploadTransfer::performUpload (const Item& item)
{
    log().info ("FileManagerView::performUpload called for: " + storage::blobnames::forLog (item->relativeBlobPath)
                + " (scope: " + item->scope.wireName() + ", isReplace: " + (item->isReplace ? "yes" : "no") + ")");

    if (! page.isSignedInAs (item->user))
        return endings.cancelled (item);   // its user signed out: nothing more is done for them
    if (item->cancelled->load())
        return endings.cancelled (item);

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
            return endings.failed (item, UploadFailureRow::overQuota (uploadtexts::quotaExceeded (sizeMB, quota.usedMB, quota.limitMB)));
    }

    item->showFileProgress = item->tracker == nullptr && item->fileSizeBytes > progressBarThresholdBytes;
    if (item->showFileProgress || (item->tracker != nullptr && ! page.isProgressVisible()))
        page.setProgress (0.0);

    if (item->isReplace)
        log().info ("Replace: the stored file is replaced only when the new one is complete");

    requestWriteGrant (item);
}

void UploadTransfer::requestWriteGrant (const Item& item)
{
    grants->getBlobSasToken (item->user, item->scope, GrantPermission::write, item->relativeBlobPath,
        ifAlive (alive, [this, item] (const std::string& sasUrl, const std::string&)
        {
            const auto account = accountOf (sasUrl);
            log().info (account.empty() ? std::string ("Got blob-level write SAS token, launching upload thread...")
                                        : "Got blob-level write SAS token, uploading to: " + account);
            startUpload (item, sasUrl);
        }),
        // The refusal is logged whether or not this object is still there.
        [failed = ifAlive (alive, [this, item] (const UploadFailureRow& row) { endings.failed (item, row); })]
        (const std::string& message) mutable
        {
            auto row = UploadFailureRow::writeGrantRefused (message);
            log().error (row.logLine);
            row.level = UploadFailureRow::Level::none;
            failed (row);
        });
}

void UploadTransfer::startUpload (const Item& item, const std::string& sasUrl)
{
    // The job holds a snapshot of the item, copies and these posts only: the
    // page may close while it runs, and what touches this object or the item
    // runs on the message thread, where the flag's check holds.
    const auto progress = std::make_shared<LatestProgress>();
    const auto showProgress = postingIfAlive (alive, [this, item, progress]
    {
        const auto fraction = progress->take();
        if (! page.isSignedInAs (item->user))
            return;
        page.setProgress (fraction);
        if (item->tracker == nullptr)
            page.setLabelText ("Uploading " + item->displayName + " (" + juce::String ((int) (fraction * 100.0)) + "%)");
    });
    const auto stopped = postingIfAlive (alive, [this, item] { endings.cancelled (item); });
    const auto failedWith = postingIfAlive (alive, [this, item] (const UploadFailureRow& row, bool appeared)
    {
        // A grant the service refused would be served from the cache
        // again: the next try fetches a new one.
        if (! appeared)
            grants->invalidateBlob (item->scope, GrantPermission::write, item->relativeBlobPath);
        endings.failed (item, row);
    });
    const auto usageReported = postingIfAlive (alive, [this, item] (double usedMB, double totalMB)
    {
        log().info ("Usage tracked: " + juce::String::formatted ("%f", usedMB).toStdString() + " / "
                    + juce::String::formatted ("%f", totalMB).toStdString() + " MB");
        if (! page.isSignedInAs (item->user))
            return;   // their figures belong on no other user's page
        page.setStorageQuota (totalMB, usedMB);
        endings.uploaded (item, true);
    });
    const auto usageUnreported = postingIfAlive (alive, [this, item] { endings.uploaded (item, false); });

    auto job = [item = item->snapshot(), sasUrl, usageTracker = usage, progress, showProgress, stopped, failedWith,
                usageReported, usageUnreported]
    {
        // What the job got to: a throw after its ending was posted ends
        // nothing twice, and one after the file was stored ends it stored.
        bool stored = false, ended = false;
        jobguard::run ([&]
        {
            log().info ("Upload thread started for: " + storage::blobnames::forLog (item->displayName.toStdString()));
            jobguard::atStart (jobguard::Kind::upload);

            auto lastSent = std::make_shared<std::int64_t> (0);
            storage::BlockBlobClient::UploadOptions options;
            options.onlyIfAbsent = ! item->isReplace;
            options.shouldAbort = [item] { return item->shouldStop() || TransferQueue::forUploads().isStopping(); };
            options.onProgress = [tracker = item->tracker, showFileProgress = item->showFileProgress, lastSent, progress,
                                  showProgress] (std::int64_t sent, std::int64_t length)
            {
                double fraction = -1.0;
                if (tracker != nullptr)
                {
                    const auto delta = sent - *lastSent;
                    *lastSent = sent;
                    const auto before = tracker->uploadedBytes.fetch_add (delta);
                    const auto total = tracker->totalBytes.load();
                    if (total > 0)
                        fraction = std::min (1.0, (double) (before + delta) / (double) total);
                }
                else if (showFileProgress && length > 0)
                {
                    fraction = std::min (1.0, (double) sent / (double) length);
                }

                if (fraction >= 0.0 && progress->put (fraction))
                    showProgress();
            };

            auto blob = storage::BlockBlobClient::fromUrl (sasUrl);
            auto result = blob ? blob.get().uploadFromFile (juce::File (juce::String::fromUTF8 (item->localPath.c_str())), options)
                               : storage::Result<storage::BlobProperties> (blob.getError());

            if (options.shouldAbort())
            {
                log().info ("Upload cancelled: " + storage::blobnames::forLog (item->relativeBlobPath));
                stopped();
                ended = true;
                return;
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
                failedWith (row, appeared);
                ended = true;
                return;
            }

            stored = true;
            jobguard::afterStore (jobguard::Kind::upload);
            log().info ("Upload successful, tracking usage...");
            if (item->isReplace)
                log().info ("Usage change of the replace: " + std::to_string (item->usageDeltaBytes()) + " bytes");

            // The file is stored and its user's: the report goes out in their
            // name whether or not the page still lives or they are still signed
            // in. The holder keeps the tracker until the backend has answered.
            detachedusage::report (usageTracker, item->user, item->usageDeltaBytes(), usageReported,
                [usageUnreported] (const std::string& message)
                {
                    // After a sign-out the report still goes out, and the
                    // tracker has said so: an expected end, not an error.
                    if (message != StorageUsageTracker::endedText)
                        log().error ("Usage tracking failed: " + message);
                    usageUnreported();
                });
            ended = true;
        },
        [&] (const std::string& what)
        {
            if (ended)
                return log().error ("Upload job: an exception after its ending: " + what);
            if (stored)
            {
                log().error ("Usage tracking failed: " + what);
                return usageUnreported();
            }
            auto row = UploadFailureRow::uploadFailed (what);
            log().error (row.logLine);
            row.level = UploadFailureRow::Level::none;
            failedWith (row, false);
        });
    };

    if (! TransferQueue::forUploads().add (std::move (job)))
        endings.failed (item, UploadFailureRow::notQueued());
}
