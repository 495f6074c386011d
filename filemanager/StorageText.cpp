/*
 * Turns megabyte counts and tree rows into storage texts, switching to gigabytes from 1024 MB and
 * printing no decimal for values near a whole number.
 */
#include "StorageText.h"

#include <cmath>

namespace filemanager
{
juce::String formatStorageAmount (double megabytes)
{
    const bool gigabytes = megabytes >= 1024.0;
    const double value = gigabytes ? megabytes / 1024.0 : megabytes;
    const double whole = std::round (value);

    // Within 0.01 of a whole number no decimal shows: 1536 MB gives "1.5 GB", and 1023.996 MB
    // stays below 1024, rounds, and gives "1024 MB".
    const auto number = std::abs (value - whole) < 0.01 ? juce::String (static_cast<juce::int64> (whole))
                                                        : juce::String (value, 1);
    return number + (gigabytes ? " GB" : " MB");
}

juce::String formatProjectStorage (double megabytes, const std::string& role)
{
    auto roleText = juce::String::fromUTF8 (role.c_str());
    // Only the first character is raised; an empty role stays empty.
    roleText = roleText.substring (0, 1).toUpperCase() + roleText.substring (1);
    return formatStorageAmount (megabytes) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + roleText;
}

juce::String storageTextOf (const ScopeRows& rows, FileTreeItem* row)
{
    if (row == nullptr)
        return {};

    if (rows.isContainerRoot (row))
        return formatStorageAmount (static_cast<double> (row->getTotalSizeBytes()) / 1048576.0);

    if (const auto* entry = rows.findProjectOfRow (row))
    {
        const auto total = row->getTotalSizeBytes();
        // A zero byte total falls back to the backend's usedMB.
        return formatProjectStorage (total > 0 ? static_cast<double> (total) / 1048576.0 : entry->usedMB, entry->roleName);
    }
    return {};
}
} // namespace filemanager
