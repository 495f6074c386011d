#pragma once

#include "BatchUploadTracker.h"
#include "DropGate.h"
#include "ExistenceCheck.h"
#include "PagePort.h"
#include "UploadEndings.h"
#include "UploadTransfer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <string>

class SasTokenManager;
class StorageUsageTracker;

/** Turns local files into blobs of the user's storage. This is the entry:
    the drop's screening and grouping, the refusals made before anything is
    sent, and the user the files are for, taken from the page when they are
    dropped (when the drop gate takes the drop) and kept by every later step.
    The steps are their own classes:
    ExistenceCheck (the name's check and questions), UploadTransfer (quota,
    grant, upload, usage) and UploadEndings (texts, summaries, refreshes).

    The Files page owns one and talks to it through PagePort. Message thread
    only. Transfers run on the module's TransferQueue lanes; the pipeline's
    destructor does not wait for them: an upload still running then completes
    (or stops when the module unloads), its size still reaches the backend,
    and nothing of the page is touched any more. */
class UploadPipeline
{
public:
    /** Drops are taken through gate, the page's. */
    UploadPipeline (filemanager::PagePort& page, dragdrop::DropGate gate,
                    std::shared_ptr<SasTokenManager> grants,
                    std::shared_ptr<StorageUsageTracker> usage);

    /** Where a drop goes: a scope root and the folder inside it (empty: its root). */
    struct Target
    {
        ScopeKey scope;
        juce::String folder;
    };

    /** The files of one drop on target, for the user the drop gate takes
        drops for at this moment: folders and missing paths are passed over,
        names that may not be stored are listed in one message, two or more
        files share one BatchUploadTracker. Nothing happens while the gate
        takes no drop. Returns at once. */
    void filesDropped (const juce::StringArray& paths, const Target& target);

    /** One local file to relativeBlobPath inside the scope, for the page's
        user of this moment; tracker is null for a single file. Returns at once. */
    void handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                            const juce::String& displayName, const ScopeKey& scope,
                            std::shared_ptr<BatchUploadTracker> tracker);

    /** Files chosen in the upload dialog, each to target's folder under its
        own name, for user, the page's user when the dialog opened; nothing
        once user is not the page's signed-in user any more. What is no file
        any more is passed over. Returns at once. */
    void filesChosen (const backend::UserRef& user, const juce::Array<juce::File>& files, const Target& target);

    /** Stops every upload of this pipeline that is running or waiting: each
        ends as cancelled. Returns at once. */
    void cancelAll();

private:
    void handleFile (const backend::UserRef& user, const std::string& localPath, const std::string& relativeBlobPath,
                     const juce::String& displayName, const ScopeKey& scope, std::shared_ptr<BatchUploadTracker> tracker);
    bool isViewerOf (const ScopeKey& scope) const;

    filemanager::PagePort& page;
    const dragdrop::DropGate gate;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>> (false);

    // Each step's answers find its object gone once the pipeline is: the
    // check goes first, the endings last.
    UploadEndings endings;
    UploadTransfer transfer;
    ExistenceCheck existence;

    JUCE_DECLARE_NON_COPYABLE (UploadPipeline)
};
