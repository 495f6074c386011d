#pragma once

#include "BatchUploadTracker.h"
#include "UploadPage.h"

#include <BackendClient.h>
#include <SasTokenManager.h>
#include <StorageUsageTracker.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <string>

struct UploadItem;
struct UploadFailureRow;

/** Turns local files into blobs of the user's storage: the drop's screening
    and grouping, the existence check, the name-conflict question, the quota
    gate, the write grant, the upload with progress, the usage report, the
    messages and the refresh of the scope. The Files page owns one and talks
    to it through UploadPage.

    Message thread only. Transfers run on the module's TransferQueue; the
    pipeline's destructor does not wait for them: an upload still running
    then completes (or stops when the module unloads), its size still reaches
    the backend, and nothing of the page is touched any more. */
class UploadPipeline
{
public:
    UploadPipeline (UploadPage& page,
                    std::shared_ptr<SasTokenManager> grants,
                    std::shared_ptr<StorageUsageTracker> usage);
    ~UploadPipeline();

    /** Where a drop goes: scope ("personal", "shared", "project"), the
        project's id (empty outside projects), and the folder inside the scope
        (empty: its root). */
    struct Target
    {
        std::string scope = "personal";
        std::string projectId;
        juce::String folder;
    };

    /** The files of one drop on target: folders and missing paths are passed
        over, names that may not be stored are listed in one message, two or
        more files share one BatchUploadTracker. Returns at once. */
    void filesDropped (const juce::StringArray& paths, const Target& target);

    /** One local file to relativeBlobPath inside the scope; tracker is null
        for a single file. Returns at once. */
    void handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                            const juce::String& displayName, const std::string& scope,
                            const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker);

    /** Stops every upload of this pipeline that is running or waiting: each
        ends as cancelled. Returns at once. */
    void cancelAll();

    /** Delay of the second listing of a scope after an upload. */
    static constexpr int retryRefreshDelayMs = 2000;

private:
    using Item = std::shared_ptr<UploadItem>;
    enum class Existence { absent, exists, unknown };

    void checkExistence (Item);
    void existenceKnown (Item, Existence, std::int64_t storedBytes, const std::string& reason);
    void askAboutConflict (Item);
    void askAboutUnknownExistence (Item, const std::string& reason);
    void keepBoth (Item);
    void performUpload (Item);
    void requestWriteGrant (Item);
    void startUpload (Item, const std::string& sasUrl);
    void uploadDone (Item);
    void reportUsage (Item);

    void endUploaded (Item, bool usageReported);
    void endCancelled (Item);
    void endFailed (Item, const UploadFailureRow&);
    void finishBatchItem (std::shared_ptr<BatchUploadTracker>, std::string scope, std::string projectId);
    void refreshScopeAfterUpload (const std::string& scope, const std::string& projectId);

    /** Runs step on the message thread while alive holds (while the pipeline
        exists). Any thread: a job on another thread never touches the
        pipeline itself, it only posts steps. */
    static void post (std::shared_ptr<std::atomic<bool>> alive, std::function<void()> step);
    bool isViewerOf (const std::string& scope, const std::string& projectId) const;

    class RetryRefresh : private juce::Timer
    {
    public:
        explicit RetryRefresh (UploadPage& p) : page (p) {}
        ~RetryRefresh() override { stopTimer(); }
        void arm (const std::string& scope, const std::string& projectId);

    private:
        void timerCallback() override;
        UploadPage& page;
        std::string scope, projectId;
    };

    UploadPage& page;
    std::shared_ptr<SasTokenManager> grants;
    std::shared_ptr<StorageUsageTracker> usage;
    std::shared_ptr<std::atomic<bool>> aliveFlag = std::make_shared<std::atomic<bool>> (true);
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>> (false);
    RetryRefresh retryRefresh { page };

    UploadPipeline (const UploadPipeline&) = delete;
    UploadPipeline& operator= (const UploadPipeline&) = delete;
};
