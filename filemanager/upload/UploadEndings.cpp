/*
 * Ends each uploaded, cancelled or failed file on the page. A batch item records its name in the
 * tracker's lists and bumps completed. Only the call that brings completed up to total hides the
 * bar, refreshes the scope and shows the summary. A single file refreshes at once and gets its own
 * message. Each refresh drops the read grant, lists the scope again and arms RetryRefresh for a
 * second listing after retryRefreshDelayMs.
 */
#include "UploadEndings.h"

#include "UploadItem.h"
#include "UploadTexts.h"

#include <Logger.h>
#include <SasTokenManager.h>

using Icon = ui::DialogService::Icon;

namespace
{
/** Before each listing after an upload, so that it fetches a new read grant:
    the container grant of the personal or QuickShare scope; a project's keeps
    its own. */
void dropReadGrant (SasTokenManager& grants, const ScopeKey& scope)
{
    if (! scope.isProject())
        grants.invalidate (scope, GrantPermission::read);
}
} // namespace

UploadEndings::UploadEndings (filemanager::PagePort& p, std::shared_ptr<SasTokenManager> g)
    : page (p), grants (std::move (g))
{
}

void UploadEndings::uploaded (const Item& item, bool usageReported)
{
    // Checked before any page call: an item whose user is no longer signed in leaves no text and
    // is not counted in completed, so its batch never reaches the summary.
    if (! reachesPage (*item))
        return;

    if (item->showFileProgress)
        page.hideProgress();

    if (auto tracker = item->tracker)
    {
        {
            // The lock guards the name lists; completed is atomic and is bumped outside it.
            const std::scoped_lock lock (tracker->mutex);
            tracker->succeeded.push_back (item->displayName);
        }
        // k counts every ended file of the batch, cancelled and failed ones included: after two
        // failures, the next success shows "Uploaded 3/5 files...".
        const auto k = ++tracker->completed;
        page.setLabelText ("Uploaded " + juce::String (k) + "/" + juce::String (tracker->total) + " files...");
        return finishBatchItem (item, *tracker);
    }

    refreshScopeAfterUpload (item, item->scope);
    page.broadcastScopeChanged (ScopeSet::of (item->scope));
    page.setStatusText ("Upload successful: " + item->displayName);
    page.getDialogs().showMessage (Icon::info, "Upload Successful",
                                   "File uploaded: " + item->displayName + (usageReported ? "" : "\n(Usage tracking failed)"));
}

void UploadEndings::cancelled (const Item& item)
{
    if (! reachesPage (*item))
        return;

    if (item->showFileProgress)
        page.hideProgress();

    if (auto tracker = item->tracker)
    {
        ++tracker->completed;
        return finishBatchItem (item, *tracker);
    }
    page.setStatusText ("Upload cancelled");
}

void UploadEndings::failed (const Item& item, const UploadFailureRow& row)
{
    auto& logger = Logger::getInstance();
    // The failure is logged before the page check, so it is logged even for an item the page no
    // longer reaches; a Level::none row logs nothing.
    if (row.level == UploadFailureRow::Level::warn)
        logger.warn (row.logLine);
    else if (row.level == UploadFailureRow::Level::error)
        logger.error (row.logLine);

    if (! reachesPage (*item))
        return;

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
        return finishBatchItem (item, *tracker);
    }

    page.setStatusText (row.statusText);
    if (row.alertText.isNotEmpty())
        page.getDialogs().showMessage (Icon::warning, "Upload Failed", row.alertText);
}

bool UploadEndings::reachesPage (const UploadItem& item) const
{
    // An item without a user was refused inside the call that made it, on
    // the page as it is then.
    return item.user == nullptr || page.isSignedInAs (item.user);
}

void UploadEndings::finishBatchItem (const Item& item, BatchUploadTracker& tracker)
{
    // Only the last file to end passes: with a total of 3, the first and second calls return here.
    if (tracker.completed.load() < tracker.total)
        return;

    page.hideProgress();
    refreshScopeAfterUpload (item, tracker.scope);
    page.broadcastScopeChanged (ScopeSet::of (tracker.scope));

    const auto summary = uploadtexts::batchSummary (tracker);
    page.setStatusText (summary.statusText);
    page.getDialogs().showMessage (summary.withErrors ? Icon::warning : Icon::info, summary.title, summary.message);
}

void UploadEndings::refreshScopeAfterUpload (const Item& item, const ScopeKey& scope)
{
    dropReadGrant (*grants, scope);
    page.reload (ScopeSet::of (scope));
    retryRefresh.arm (item->user, scope);
}

void UploadEndings::RetryRefresh::arm (const backend::UserRef& u, const ScopeKey& s)
{
    user = u;
    scope = s;
    // Arming again restarts the timer, so two uploads 1 s apart get one retry, 2 s after the
    // second.
    startTimer (retryRefreshDelayMs);   // a later upload replaces a pending retry
}

void UploadEndings::RetryRefresh::timerCallback()
{
    stopTimer();
    // The retry runs only if the user saved by arm is still signed in on the page; otherwise it is
    // skipped.
    if (page.isSignedInAs (user))
    {
        Logger::getInstance().info (std::string ("Post-upload retry refresh (scope: ") + scope.wireName() + ")");
        dropReadGrant (*grants, scope);
        page.reload (ScopeSet::of (scope));
    }
    user = nullptr;
}
