#pragma once

#include "AliveFlag.h"
#include "ItemTarget.h"
#include "PagePort.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SasTokenManager;

namespace itemcommands
{
class DownloadJob;

/** "Download...": the save dialog, the blob's read grant, and a DownloadJob
    on a module thread that reports through the page's status line and
    progress bar. Destroying it (the page closes) or the module's drain
    cancels every running job; neither waits, and a cancelled job writes
    nothing more. Message thread, except the jobs, which hold the DownloadJob,
    copies and posts, never this object. */
class Download
{
public:
    /** Asks for user's read grant of one blob; exactly one of the two runs,
        on the message thread (or inside the call). */
    using ReadGrant = std::function<void (const backend::UserRef& user, const ItemTarget& item,
                                          std::function<void (const std::string& blobGrantUrl)> onGrant,
                                          std::function<void()> onRefused)>;

    Download (filemanager::PagePort& page, ReadGrant readGrant);
    ~Download();

    /** The save dialog; the download is made for the page's user of this
        moment, and not at all once that user has signed out. */
    void showDownloadDialog (const ItemTarget& item);

    /** The file the save dialog proposes: the item's name made safe, in folder. */
    static juce::File proposedFile (const juce::File& folder, const juce::String& itemName);

    /** Runs a job for a chosen file and a grant (after the dialog and the grant). */
    void startJob (const juce::String& itemName, const juce::File& target, const std::string& blobGrantUrl);

    /** Stops every running job of this page (the page closes, or its user
        signs out); returns at once. */
    void cancelAll();

    /** A ReadGrant through the page's grant cache. */
    static ReadGrant throughGrantCache (std::shared_ptr<SasTokenManager> grants);

private:
    void chosen (const backend::UserRef& user, const ItemTarget& item, const juce::File& target);
    void reportFailure (const std::string& logText, const juce::String& alertText);

    filemanager::PagePort& page;
    ReadGrant readGrant;
    const AliveFlag alive = makeAliveFlag();

    std::mutex jobsLock;
    std::vector<std::weak_ptr<DownloadJob>> jobs;
};
} // namespace itemcommands
