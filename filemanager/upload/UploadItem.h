#pragma once

#include "BatchUploadTracker.h"
#include "ScopeKey.h"

#include <SignedInUser.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

/** The values one file carries through the pipeline. Each step hands the
    item to the next; only the tracker is shared between files.

    The message thread alone reads and changes an item: its steps run there.
    A job on a lane is handed a Snapshot instead, a copy made when the job is
    queued that nobody changes, so a job never reads what the message thread
    is writing; what the job finds comes back to the item in a posted
    message. */
struct UploadItem
{
    using Snapshot = std::shared_ptr<const UploadItem>;

    /** A copy for a job queued now. Message thread. */
    Snapshot snapshot() const { return std::make_shared<const UploadItem> (*this); }

    /** The user the file was dropped for: every grant, check, upload and
        usage report of the file is theirs, whoever is signed in later. */
    backend::UserRef user;

    std::string localPath;                        ///< UTF-8, full path
    std::string relativeBlobPath;                 ///< inside the scope
    juce::String displayName;                     ///< for texts; after "Keep Both" the new name
    ScopeKey scope;
    std::shared_ptr<BatchUploadTracker> tracker;  ///< null for a single file

    bool isReplace = false;
    std::int64_t replacedBytes = -1;              ///< size of the stored file a Replace overwrites; -1 unknown
    std::int64_t fileSizeBytes = 0;
    bool showFileProgress = false;

    /** Set by cancelAll of the pipeline that started the file. */
    std::shared_ptr<std::atomic<bool>> cancelled;

    /** A transfer stops inside its request once this is true. Any thread. */
    bool shouldStop() const noexcept
    {
        return (cancelled != nullptr && cancelled->load()) || ! backend::isSignedIn (user);
    }

    /** The bytes the usage report adds: the new size, less the size of the
        file a Replace overwrote when it was known. Never below 0: the
        backend takes the figure as bytes added, and a smaller file that
        replaces a larger one adds none. */
    std::int64_t usageDeltaBytes() const noexcept
    {
        const auto delta = isReplace && replacedBytes > 0 ? fileSizeBytes - replacedBytes : fileSizeBytes;
        return delta > 0 ? delta : 0;
    }
};
