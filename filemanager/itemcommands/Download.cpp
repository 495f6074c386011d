/*
 * Runs the Download command: the save dialog, then the read grant for the chosen file, then a
 * DownloadJob on a module thread that reports back only through posted callbacks. Callbacks that
 * reach this object are wrapped with the alive flag, which the destructor clears before
 * cancelling. Jobs are tracked as weak pointers under jobsLock, so cancelAll can reach those still
 * running while finished ones drop out. Every failure, from the grant to the job, ends in
 * reportFailure, which hides the bar, sets the status and shows a warning.
 */
#include "Download.h"

#include "DownloadJob.h"
#include "JobGuard.h"
#include "Logger.h"
#include "ModuleThreads.h"
#include "SafeLeafName.h"
#include "SasTokenManager.h"

#include <algorithm>

namespace itemcommands
{
namespace
{
/** Blobs up to this size show only the animated bar. */
constexpr std::int64_t percentThreshold = 1024 * 1024;
}

Download::Download (filemanager::PagePort& p, ReadGrant grant)
    : page (p), readGrant (std::move (grant))
{
}

Download::~Download()
{
    alive->store (false);
    cancelAll();
}

juce::File Download::proposedFile (const juce::File& folder, const juce::String& itemName)
{
    // When the safe name cannot be placed inside folder, childInside gives an empty File, and the
    // proposal falls back to "download" in that folder.
    const auto file = dragout::childInside (folder, dragout::makeSafeLeafName (itemName));
    return file != juce::File() ? file : folder.getChildFile ("download");
}

void Download::showDownloadDialog (const ItemTarget& item)
{
    // The chooser may be answered after its user signed out and another
    // signed in: nothing of theirs is fetched for the other.
    const auto user = page.getUser();
    page.getDialogs().chooseFileToSave ("Save file as...", proposedFile (page.getDownloadFolder(), item.name),
                                        ifAlive (alive, [this, user, item] (const juce::File& target)
                                        {
                                            // An empty target starts nothing, and neither does a
                                            // choice made after the page's user changed.
                                            if (target != juce::File() && page.isSignedInAs (user))
                                                chosen (user, item, target);
                                        }));
}

void Download::chosen (const backend::UserRef& user, const ItemTarget& item, const juce::File& target)
{
    // The status and the animated bar show before the grant is asked, so a slow grant already
    // reads as work in progress; each failure below hides the bar again through reportFailure.
    page.downloadFolderChosen (target.getParentDirectory());
    page.setStatusText ("Downloading " + item.shownName() + "...");
    page.setProgress (-1.0);

    // Without a grant function the download fails at once, with the alert a refused grant gives.
    if (! readGrant)
        return reportFailure ({}, "Failed to get storage read permission. Please try again.");

    readGrant (user, item,
               ifAlive (alive, [this, name = item.shownName(), target] (const std::string& grantUrl)
               {
                   startJob (name, target, grantUrl);
               }),
               ifAlive (alive, [this]
               {
                   reportFailure ({}, "Failed to get storage read permission. Please try again.");
               }));
}

void Download::startJob (const juce::String& itemName, const juce::File& target, const std::string& blobGrantUrl)
{
    auto job = std::make_shared<DownloadJob> (blobGrantUrl, target);
    {
        const std::scoped_lock lock (jobsLock);
        // Weak pointers of finished jobs are pruned at each start, so the list holds only jobs
        // that may still run.
        jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [] (const auto& weak) { return weak.expired(); }), jobs.end());
        jobs.push_back (job);
    }

    // The body holds the job and these posts only: the page may
    // close while it runs.
    const auto barShown = postingIfAlive (alive, [this] { page.setProgress (0.0); });
    const auto percentReached = postingIfAlive (alive, [this, itemName] (double fraction, int percent)
    {
        page.setProgress (fraction);
        page.setLabelText ("Downloading " + itemName + " (" + juce::String (percent) + "%)");
    });
    const auto downloaded = postingIfAlive (alive, [this, itemName]
    {
        page.hideProgress();
        page.setStatusText ("Downloaded: " + itemName);
    });
    const auto downloadFailed = postingIfAlive (alive, [this]
    {
        reportFailure ({}, "An error occurred while downloading. Please try again.");
    });

    auto body = [job, barShown, percentReached, downloaded, downloadFailed]
    {
        jobguard::run ([&]
        {
            jobguard::atStart (jobguard::Kind::download);

            // Stays -1 until the first percent is posted, so barShown runs once per job and turns
            // the animated bar into 0 before any percentage shows.
            int shownPercent = -1;
            const auto result = job->run ([&] (std::int64_t received, std::int64_t total)
            {
                // Blobs of at most 1 MB keep the animated bar set when the file was chosen.
                if (total <= percentThreshold)
                    return;
                if (shownPercent < 0)
                    barShown();

                const auto fraction = (double) received / (double) total;
                const auto percent = (int) (fraction * 100.0);
                // Posts only when the whole percent moves: of a 10,485,760-byte blob, 5,300,000
                // bytes read as 50%, and later chunks post nothing until 51%.
                if (percent == shownPercent)
                    return;
                shownPercent = percent;
                percentReached (fraction, percent);
            });

            switch (result.outcome)
            {
                case DownloadJob::Outcome::done:
                    Logger::getInstance().info ("Download completed: " + std::to_string (result.bytes) + " bytes");
                    downloaded();
                    break;

                case DownloadJob::Outcome::failed:
                    Logger::getInstance().error ("Download failed: " + result.error);
                    downloadFailed();
                    break;

                // A cancelled job tells the page nothing: the cancel came from cancelAll or from
                // the thread's stop callback.
                case DownloadJob::Outcome::cancelled:
                    Logger::getInstance().info ("Download cancelled");
                    break;
            }
        },
        [&] (const std::string& what)
        {
            // The job's temporary file went with its unwinding; the target is as it was.
            Logger::getInstance().error ("Download failed: " + what);
            // An exception thrown after a cancel is logged but not shown as a failure.
            if (! job->isCancelled())
                downloadFailed();
        });
    };

    // The second function is the body's stop callback, which cancels the job; when no thread
    // starts, the failure is reported here on the message thread.
    if (! backend::ModuleThreads::getInstance().start (std::move (body), [job] { job->cancel(); }))
        reportFailure ("Download failed: no thread could be started", "An error occurred while downloading. Please try again.");
}

void Download::reportFailure (const std::string& logText, const juce::String& alertText)
{
    if (! logText.empty())
        Logger::getInstance().error (logText);
    page.hideProgress();
    page.setStatusText ("Download failed");
    page.getDialogs().showMessage (ui::DialogService::Icon::warning, "Download Failed", alertText);
}

void Download::cancelAll()
{
    const std::scoped_lock lock (jobsLock);
    for (auto& weak : jobs)
        if (auto job = weak.lock())
            job->cancel();
    // Cancelling does not wait: each job stops when its own checks see the flag.
    jobs.clear();
}

Download::ReadGrant Download::throughGrantCache (std::shared_ptr<SasTokenManager> grants)
{
    // Adapts the grant cache's callbacks, dropping the grant's second string and the refusal's
    // text.
    return [grants = std::move (grants)] (const backend::UserRef& user, const ItemTarget& item,
                                          std::function<void (const std::string&)> onGrant, std::function<void()> onRefused)
    {
        grants->getBlobSasToken (user, item.scope, GrantPermission::read, item.blobPath.toStdString(),
                                 [onGrant] (const std::string& sasUrl, const std::string&) { onGrant (sasUrl); },
                                 [onRefused] (const std::string&) { onRefused(); });
    };
}
} // namespace itemcommands
