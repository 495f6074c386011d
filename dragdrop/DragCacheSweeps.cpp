/*
 * Sweeps the top level of the cache folder for two kinds of leftovers: copies whose names no
 * manifest entry records, and partial copies whose last write is at least staleAfterMs old. Both
 * sweeps skip every name the cachenames rules don't recognise. Each logs a count only when it
 * touched something. A failed delete is counted as kept in the first sweep and silently skipped in
 * the second.
 */
#include "DragCacheSweeps.h"

#include "DragCacheNames.h"
#include "Logger.h"

#include <set>

namespace cachenames = dragdrop::cachenames;

DragCacheSweeps::DragCacheSweeps (juce::File cacheFolder)
    : folder (std::move (cacheFolder))
{
}

void DragCacheSweeps::removeUnnamedCopies (const DragCacheEntries& entries) const
{
    std::set<std::string> named;
    for (const auto& [key, entry] : entries)
        named.insert (entry.localFile);

    int removed = 0, kept = 0;
    for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = found.getFile().getFileName().toStdString();
        // A copy name that any entry's localFile records stays, and names of other forms are never
        // touched.
        if (! cachenames::isCopyName (name) || named.count (name) != 0)
            continue;

        if (found.getFile().deleteFile())
            ++removed;
        else
            ++kept;
    }

    if (removed + kept > 0)
        Logger::getInstance().info ("DragCache: removed " + std::to_string (removed) + " copies no entry named"
                                    + (kept > 0 ? " (" + std::to_string (kept) + " could not be deleted)" : std::string()));
}

void DragCacheSweeps::removeStalePartialCopies (juce::int64 nowMs) const
{
    int removed = 0;
    for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = found.getFile();
        if (! cachenames::isPartialCopyName (file.getFileName().toStdString()))
            continue;

        const auto modified = file.getLastModificationTime().toMilliseconds();
        // A zero or negative time counts as unreadable, so the file stays. With the one-hour
        // staleAfterMs, a file last written 59 minutes before nowMs also stays.
        if (modified > 0 && nowMs - modified >= staleAfterMs && file.deleteFile())
            ++removed;
    }

    if (removed > 0)
        Logger::getInstance().info ("DragCache: removed " + std::to_string (removed) + " partial copies of interrupted copies");
}
