/*
 * Keeps the page's storage figures, mirrors them into the usage tracker when there is one, then
 * announces them through onChanged.
 */
#include "StorageQuota.h"

#include "StorageUsageTracker.h"

namespace filemanager
{
StorageQuota::StorageQuota (std::shared_ptr<StorageUsageTracker> tracker) : usage (std::move (tracker))
{
}

void StorageQuota::set (double limitMB, double usedMB)
{
    figures.limitMB = limitMB;
    figures.usedMB = usedMB;
    // A null tracker skips only the mirroring; the figures are still kept and announced.
    if (usage != nullptr)
        usage->setCachedQuota (usedMB, limitMB);

    if (onChanged)
        onChanged (limitMB, usedMB);
}
} // namespace filemanager
