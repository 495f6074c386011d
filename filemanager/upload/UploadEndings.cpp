// How a file's upload ends, the batch summary and the refresh of the scope.
#include "UploadPipeline.h"
#include "UploadFailureRow.h"
#include "UploadItem.h"
#include "UploadTexts.h"

#include <Logger.h>

void UploadPipeline::endUploaded (Item item, bool usageReported)
{
    if (item->showFileProgress)
        page.hideProgress();

    if (auto tracker = item->tracker)
    {
        {
            const std::scoped_lock lock (tracker->mutex);
            tracker->succeeded.push_back (item->displayName);
        }
        const auto k = ++tracker->completed;
        page.setLabelText ("Uploaded " + juce::String (k) + "/" + juce::String (tracker->total) + " files...");
        return finishBatchItem (tracker, item->scope, item->projectId);
    }

    refreshScopeAfterUpload (item->scope, item->projectId);
    page.broadcastScopeChanged (item->scope, item->projectId);
    page.setStatusText ("Upload successful: " + item->displayName);
    page.showMessage (UploadPage::MessageKind::information, "Upload Successful",
                      "File uploaded: " + item->displayName + (usageReported ? "" : "\n(Usage tracking failed)"));
}

void UploadPipeline::endCancelled (Item item)
{
    if (item->showFileProgress)
        page.hideProgress();

    if (auto tracker = item->tracker)
    {
        ++tracker->completed;
        return finishBatchItem (tracker, {}, {});
    }
    page.setStatusText ("Upload cancelled");
}

void UploadPipeline::endFailed (Item item, const UploadFailureRow& row)
{
    auto& logger = Logger::getInstance();
    if (row.level == UploadFailureRow::Level::warn)
        logger.warn (row.logLine);
    else if (row.level == UploadFailureRow::Level::error)
        logger.error (row.logLine);

    if (row.hidesProgress && item->showFileProgress)
        page.hideProgress();

    if (auto tracker = item->tracker)
    {
        if (row.statusAlways)
            page.setStatusText (row.statusText);
        {
            const std::scoped_lock lock (tracker->mutex);
            tracker->failed.push_back (item->displayName);
        }
        ++tracker->completed;
        return finishBatchItem (tracker, {}, {});
    }

    page.setStatusText (row.statusText);
    if (row.alertText.isNotEmpty())
        page.showMessage (UploadPage::MessageKind::warning, "Upload Failed", row.alertText);
}

void UploadPipeline::finishBatchItem (std::shared_ptr<BatchUploadTracker> tracker, std::string scope, std::string projectId)
{
    if (tracker->completed.load() < tracker->total)
        return;

    if (scope.empty())
        scope = tracker->scope;
    if (projectId.empty())
        projectId = tracker->projectId;

    page.hideProgress();
    refreshScopeAfterUpload (scope, projectId);
    page.broadcastScopeChanged (scope, projectId);

    const auto summary = uploadtexts::batchSummary (*tracker);
    page.setStatusText (summary.statusText);
    page.showMessage (summary.withErrors ? UploadPage::MessageKind::warning : UploadPage::MessageKind::information,
                      summary.title, summary.message);
}

void UploadPipeline::refreshScopeAfterUpload (const std::string& scope, const std::string& projectId)
{
    grants->invalidate (scope, "read", {});
    page.relistScope (scope, projectId);
    retryRefresh.arm (scope, projectId);
}

void UploadPipeline::RetryRefresh::arm (const std::string& s, const std::string& p)
{
    scope = s;
    projectId = p;
    startTimer (retryRefreshDelayMs);   // a later upload replaces a pending retry
}

void UploadPipeline::RetryRefresh::timerCallback()
{
    stopTimer();
    page.relistScope (scope, projectId);
}
