#include "StorageUsageTracker.h"

#include <UserRequests.h>

#include <LogRedaction.h>
#include <Logger.h>

#include <cstdio>
#include <mutex>

namespace
{
std::string sixDecimals (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%f", value);
    return text;
}

Logger& usageLog() { return Logger::getInstance(); }
} // namespace

struct StorageUsageTracker::Quota
{
    std::mutex quotaMutex;
    double usedMB = 0.0;
    double totalMB = 0.0;
    bool known = false;   // figures were set or received at least once
    bool alive = true;
};

StorageUsageTracker::StorageUsageTracker (std::shared_ptr<BackendClient> client)
    : backend (std::move (client)), quota (std::make_shared<Quota>())
{
    usageLog().info ("StorageUsageTracker initialized");
}

StorageUsageTracker::~StorageUsageTracker()
{
    const std::scoped_lock lock (quota->quotaMutex);
    quota->alive = false;
}

void StorageUsageTracker::reportUpload (const backend::UserRef& user, std::int64_t bytes,
                                        SuccessCallback onSuccess, ErrorCallback onError)
{
    const auto deltaMB = (double) bytes / 1048576.0;
    usageLog().info ("Reporting upload: " + sixDecimals (deltaMB) + " MB");
    updateUsage (user, deltaMB, std::move (onSuccess), std::move (onError));
}

void StorageUsageTracker::updateUsage (const backend::UserRef& user, double deltaMB,
                                       SuccessCallback onSuccess, ErrorCallback onError)
{
    if (user == nullptr)
        return;

    auto completion = [state = quota, user, onSuccess = std::move (onSuccess), onError] (const BackendClient::UsageUpdateResponse& response)
    {
        // The figures of a user who has ended belong on no page, nor in the
        // quota the next user's uploads are checked against.
        if (! user->isSignedIn())
        {
            usageLog().info (endedText);
            onError (endedText);
            return;
        }

        double used = 0.0, total = 0.0;
        bool known = false;
        {
            const std::scoped_lock lock (state->quotaMutex);
            // Not ifAlive: the flag lives in the shared figures, read under their lock, and a late answer is logged.
            if (! state->alive)
            {
                usageLog().warn ("StorageUsageTracker destroyed before usage response arrived, ignoring");
                return;
            }

            // An answer without a quota tells nothing new: the last known
            // figures stand, rather than a quota of 0 MB that would block
            // every further upload.
            if (response.quota)
            {
                state->usedMB = response.quota->used;
                state->totalMB = response.quota->total;
                state->known = true;
            }
            used = state->usedMB;
            total = state->totalMB;
            known = state->known;
        }

        // Nothing known yet and nothing told: "0 of 0 MB" would read as a full
        // store and block every upload, so the caller hears that the figures
        // are missing and keeps whatever it shows.
        if (! known)
        {
            usageLog().warn (noQuotaText);
            onError (noQuotaText);
            return;
        }

        usageLog().info ("Usage updated: " + sixDecimals (used) + " MB / " + sixDecimals (total) + " MB");
        onSuccess (used, total);
    };

    auto failure = [onError] (const BackendClient::ErrorResponse& error)
    {
        usageLog().error ("Failed to update usage: " + redactForLog (capForLog (error.message)));
        onError (error.message);
    };

    backend::sendAs (user, [client = backend, deltaMB, completion = std::move (completion)]
                           (const std::string& provider, const std::string& token, backend::ErrorHandler failed)
    {
        client->updateStorageUsage (provider, token, deltaMB, completion, std::move (failed));
    }, std::move (failure), backend::OnceEnded::answered);
}

void StorageUsageTracker::setCachedQuota (double usedMB, double totalMB)
{
    const std::scoped_lock lock (quota->quotaMutex);
    quota->usedMB = usedMB;
    quota->totalMB = totalMB;
    quota->known = true;
    usageLog().info ("Cached quota updated: " + sixDecimals (usedMB) + " MB / " + sixDecimals (totalMB) + " MB");
}
