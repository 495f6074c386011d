/*
 * Keeps each StorageUsageTracker that is reporting an upload alive in a process-wide map, keyed by
 * a running id, until one of its callbacks has run. report stores the tracker, then wraps the
 * caller's callbacks so that each one releases the entry afterwards. release moves the last
 * reference into an empty posted message, so the tracker is destroyed later on the message thread
 * and not inside its own callback. pendingCount reads the map's size under the same mutex.
 */
#include "DetachedUsageReports.h"

#include <juce_events/juce_events.h>

#include <map>
#include <mutex>

namespace detachedusage
{
namespace
{
struct Holder
{
    std::mutex mutex;
    std::map<int, std::shared_ptr<StorageUsageTracker>> trackers;
    int nextId = 0;
};

Holder& holder()
{
    // A function-local static: it is built on first use, and C++ makes that first use safe from
    // any thread.
    static Holder instance;
    return instance;
}

/** Takes the tracker out of the holder; the posted message drops the last
    reference after the callback that asked for it has returned. */
void release (int id)
{
    std::shared_ptr<StorageUsageTracker> tracker;
    {
        const std::scoped_lock lock (holder().mutex);
        const auto it = holder().trackers.find (id);
        // If both callbacks were to run, the second finds no entry and does nothing.
        if (it == holder().trackers.end())
            return;
        tracker = std::move (it->second);
        holder().trackers.erase (it);
    }
    // The lambda does nothing itself; the tracker it captured is let go when the posted message is
    // destroyed.
    juce::MessageManager::callAsync ([keep = std::move (tracker)] {});
}
} // namespace

void report (std::shared_ptr<StorageUsageTracker> tracker, const backend::UserRef& user, std::int64_t deltaBytes,
             StorageUsageTracker::SuccessCallback onSuccess, StorageUsageTracker::ErrorCallback onError)
{
    // A null tracker or user makes no entry, and neither callback ever runs.
    if (tracker == nullptr || user == nullptr)
        return;

    int id = 0;
    {
        const std::scoped_lock lock (holder().mutex);
        id = holder().nextId++;
        // Stored before reportUpload, so a callback that runs inside that call still finds its
        // entry to release.
        holder().trackers[id] = tracker;
    }

    tracker->reportUpload (user, deltaBytes,
                           [id, onSuccess = std::move (onSuccess)] (double usedMB, double totalMB)
                           {
                               if (onSuccess)
                                   onSuccess (usedMB, totalMB);
                               release (id);
                           },
                           [id, onError = std::move (onError)] (const std::string& message)
                           {
                               if (onError)
                                   onError (message);
                               release (id);
                           });
}

int pendingCount()
{
    const std::scoped_lock lock (holder().mutex);
    return (int) holder().trackers.size();
}
} // namespace detachedusage
