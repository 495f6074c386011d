#pragma once

#include <SignedInUser.h>
#include <StorageUsageTracker.h>

#include <cstdint>
#include <memory>

/** Reports the size of an uploaded file so that the report reaches the
    backend even when the Files page that started the upload closes before
    the answer: the tracker (and through it the backend client) is kept by
    this module-level holder until the backend has answered, then let go from
    a posted message, outside the client's own callback.

    Any thread; the callbacks run on the message thread (either may be empty;
    a page that is gone passes none, the next page reads the figures anew). */
namespace detachedusage
{
    /** Reports deltaBytes for user: the bytes are stored and theirs, so the
        report goes out even after they signed out. */
    void report (std::shared_ptr<StorageUsageTracker> tracker, const backend::UserRef& user, std::int64_t deltaBytes,
                 StorageUsageTracker::SuccessCallback onSuccess = {},
                 StorageUsageTracker::ErrorCallback onError = {});

    /** Reports still waiting for their answer. */
    int pendingCount();
}
