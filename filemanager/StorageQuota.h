#pragma once

#include "PagePort.h"

#include <functional>
#include <memory>

class StorageUsageTracker;

namespace filemanager
{
/** The storage figures the Files page shows and its commands read: 0 of
    200 MB until the backend told them. New figures are kept, handed to the
    usage tracker, then announced through onChanged (the limit first).

    Owned by the page. Message thread. */
class StorageQuota
{
public:
    explicit StorageQuota (std::shared_ptr<StorageUsageTracker> usage);

    void set (double limitMB, double usedMB);
    const PagePort::Quota& get() const noexcept { return figures; }

    /** Back to 0 of 200 MB (a user signed out); nothing is announced. */
    void forget() noexcept { figures = {}; }

    std::function<void (double limitMB, double usedMB)> onChanged;

private:
    const std::shared_ptr<StorageUsageTracker> usage;
    PagePort::Quota figures;

    JUCE_DECLARE_NON_COPYABLE (StorageQuota)
};
} // namespace filemanager
