#pragma once

#include "AliveFlag.h"
#include "PagePort.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

class SasTokenManager;
class StorageUsageTracker;
class UploadEndings;
struct UploadItem;

/** One file's way into storage once the name is settled: the quota gate,
    the blob's write grant, the upload on the module's upload lane with its
    progress, and the usage report.

    Everything is done for the item's own user: their grant, their bytes,
    their usage. A transfer stops inside its request when the pipeline
    cancels it, when its user signs out, or when the module unloads; a file
    that was stored whole is still reported, to its own user, even after the
    page has gone.

    Owned by the UploadPipeline. Message thread, except the upload job and
    its progress callback, which hold a snapshot of the item, copies and
    posts, never this object or the item; a fast upload keeps at most one
    progress message waiting. A job that throws ends its file failed
    ("Upload failed"), or uploaded when the file was stored already. */
class UploadTransfer
{
public:
    using Item = std::shared_ptr<UploadItem>;

    UploadTransfer (filemanager::PagePort& page, std::shared_ptr<SasTokenManager> grants,
                    std::shared_ptr<StorageUsageTracker> usage, UploadEndings& endings);
    ~UploadTransfer();

    /** The quota gate, then the write grant and the upload. */
    void performUpload (const Item& item);

    /** Files above this size, without a batch, show their own progress bar. */
    static constexpr std::int64_t progressBarThresholdBytes = 1048576;

private:
    void requestWriteGrant (const Item& item);
    void startUpload (const Item& item, const std::string& sasUrl);

    filemanager::PagePort& page;
    std::shared_ptr<SasTokenManager> grants;
    std::shared_ptr<StorageUsageTracker> usage;
    UploadEndings& endings;
    const AliveFlag alive = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (UploadTransfer)
};
