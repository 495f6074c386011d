#include "DragCacheRemovals.h"

#include "DragCacheManifest.h"
#include "DragCacheNames.h"
#include "DragCacheStamps.h"
#include "Logger.h"

#include <algorithm>
#include <vector>

namespace
{
void warnKept (int kept)
{
    if (kept > 0)
        Logger::getInstance().warn ("DragCache: " + std::to_string (kept) + " copies could not be deleted; the next clear deletes them");
}
} // namespace

DragCacheRemovals::DragCacheRemovals (DragCacheEntries& e, DragCacheManifest& m, const DragCacheStamps& s)
    : entries (e), manifest (m), stamps (s)
{
}

juce::int64 DragCacheRemovals::totalOf (const DragCacheEntries& entries)
{
    juce::int64 total = 0;
    for (const auto& [key, entry] : entries)
        total += entry.sizeBytes;
    return total;
}

bool DragCacheRemovals::remove (const std::string& key, bool underLock)
{
    const auto found = entries.find (key);
    if (found == entries.end())
        return true;

    if (! underLock)
    {
        waiting.emplace_back (key, found->second);
        manifest.set (entries, key, std::nullopt);
        return true;
    }

    // deleteFile() also answers true when there was no such file.
    if (stamps.copyOf (found->second.localFile).deleteFile())
    {
        manifest.set (entries, key, std::nullopt);
        return true;
    }

    if (! found->second.obsolete)
    {
        auto kept = found->second;
        kept.obsolete = true;
        manifest.set (entries, key, std::move (kept));
    }
    return false;
}

void DragCacheRemovals::removeReplaced (const std::string& key, const DragCacheEntry& replaced, bool underLock)
{
    if (underLock)
        stamps.copyOf (replaced.localFile).deleteFile();
    else
        waiting.emplace_back (key, replaced);
}

void DragCacheRemovals::evict (juce::int64 maxBytes, bool underLock)
{
    // Which copies are the oldest, and whether the total is over, is known
    // only from the entries as the file holds them.
    if (! underLock)
    {
        evictionWaits = true;
        return;
    }

    auto total = totalOf (entries);
    if (total <= maxBytes)
        return;

    std::vector<std::pair<std::string, DragCacheEntry>> oldestFirst (entries.begin(), entries.end());
    std::sort (oldestFirst.begin(), oldestFirst.end(), [] (const auto& a, const auto& b)
    {
        return a.second.lastAccessTimeMs < b.second.lastAccessTimeMs;
    });

    for (const auto& [key, entry] : oldestFirst)
    {
        if (total <= maxBytes)
            break;

        // A copy that cannot be deleted keeps its entry, and its bytes count on.
        if (! stamps.copyOf (entry.localFile).deleteFile())
            continue;

        total -= entry.sizeBytes;
        manifest.set (entries, key, std::nullopt);
        Logger::getInstance().info ("DragCache: evicted " + key + " (" + std::to_string (entry.sizeBytes) + " bytes)");
    }
}

int DragCacheRemovals::clear (const std::function<bool (const std::string& key)>& covers, bool underLock)
{
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries)
        if (covers (key))
            keys.push_back (key);

    int kept = 0;
    for (const auto& key : keys)
        if (! remove (key, underLock))
            ++kept;
    return kept;
}

void DragCacheRemovals::clearUser (const std::string& userId, bool underLock)
{
    const auto kept = clear ([&userId] (const std::string& key) { return dragdrop::cachenames::isKeyOfUser (key, userId); },
                             underLock);
    Logger::getInstance().info ("DragCache: cleared the entries of one user");
    warnKept (kept);
}

void DragCacheRemovals::clearAll (bool underLock)
{
    const auto kept = clear ([] (const std::string&) { return true; }, underLock);
    Logger::getInstance().info ("DragCache: cleared all entries");
    warnKept (kept);
}

void DragCacheRemovals::settle (juce::int64 maxBytes)
{
    int kept = 0;
    for (auto& [key, entry] : std::exchange (waiting, {}))
    {
        // Named again: a later change of the key, this process's or
        // another's, stands, and the copy is its own.
        const auto found = entries.find (key);
        if (found != entries.end() && found->second.localFile == entry.localFile)
            continue;

        if (stamps.copyOf (entry.localFile).deleteFile())
            continue;

        // Kept as remove keeps it, for a later clear; a copy its key no
        // longer names is no entry's, and the next load removes it.
        if (found == entries.end())
        {
            entry.obsolete = true;
            manifest.set (entries, key, std::move (entry));
            ++kept;
        }
    }
    warnKept (kept);

    if (std::exchange (evictionWaits, false))
        evict (maxBytes, true);
}
