#pragma once

#include <BackendClient.h>
#include <SignedInUser.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/** Tells the backend how much storage an upload added ("/api/storage/update-usage")
    and hands the user's new usage and quota back; keeps the last quota it was
    told, in MB (1 MB = 1,048,576 bytes).

    reportUpload may be called from a worker thread, everything else on the
    message thread; callbacks run on the message thread. An answer that arrives
    after the tracker was destroyed touches nothing of it and calls no success
    callback. */
class StorageUsageTracker
{
public:
    using SuccessCallback = std::function<void (double usedMB, double totalMB)>;
    using ErrorCallback = std::function<void (const std::string& message)>;

    explicit StorageUsageTracker (std::shared_ptr<BackendClient> backend);
    ~StorageUsageTracker();

    /** Reports bytes / 1048576 MB. An answer without a quota reports the
        last figures known; when none were ever known (no setCachedQuota, no
        earlier answer with a quota) it calls onError with noQuotaText rather
        than report 0 of 0 MB, which would read as a full store. */
    void reportUpload (const backend::UserRef& user, std::int64_t bytes,
                       SuccessCallback onSuccess, ErrorCallback onError);

    /** A 401 renews the user's token once. A report whose user has ended
        meanwhile still goes out, in that user's name (the bytes are stored
        and theirs), but its figures are kept by nobody: the tracker's quota
        stays and onError gets endedText. */
    void updateUsage (const backend::UserRef& user, double deltaMB,
                      SuccessCallback onSuccess, ErrorCallback onError);

    void setCachedQuota (double usedMB, double totalMB);

    static constexpr const char* noQuotaText = "Usage updated, but the backend sent no quota";
    static constexpr const char* endedText = "Usage updated after sign-out; its figures are not kept";

private:
    struct Quota;

    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<Quota> quota;   // also held by reports in flight

    StorageUsageTracker (const StorageUsageTracker&) = delete;
    StorageUsageTracker& operator= (const StorageUsageTracker&) = delete;
};
