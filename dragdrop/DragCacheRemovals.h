#pragma once

#include "DragCacheFiles.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

class DragCacheManifest;
class DragCacheStamps;

/** Deleting cached copies and forgetting their entries: one key, the least
    recently used while over the limit, or every key a clear covers (all of
    them, or one user's). Each change goes through the manifest, so that the
    next write carries it.

    A copy that cannot be deleted (a host holds a hand-over of it open: a
    hard link) keeps its entry, counted: eviction goes on with the next
    oldest; the others mark it obsolete, never a hit again, so that a later
    clear deletes it.

    Works on the cache's own entries; the cache holds its lock (and, for a
    change that is written, the manifest's) across every call. */
class DragCacheRemovals
{
public:
    DragCacheRemovals (DragCacheEntries& entries, DragCacheManifest& manifest, const DragCacheStamps& stamps);

    /** Deletes key's copy and forgets the entry, or marks it obsolete when
        the copy could not be deleted (false then). True for a key without an
        entry. */
    bool remove (const std::string& key);

    /** Deletes the least recently used copies until the entries' total is
        within maxBytes, logging each. */
    void evict (juce::int64 maxBytes);

    /** remove for every key covers answers true for; how many copies could
        not be deleted. */
    int clear (const std::function<bool (const std::string& key)>& covers);

    /** Clears the keys of one user (made by DragCache::makeKey with that
        userId), logging it. */
    void clearUser (const std::string& userId);

    /** Clears every key, logging it. */
    void clearAll();

    /** The sum of the entries' sizes, obsolete ones included. */
    static juce::int64 totalOf (const DragCacheEntries& entries);

private:
    DragCacheEntries& entries;
    DragCacheManifest& manifest;
    const DragCacheStamps& stamps;

    JUCE_DECLARE_NON_COPYABLE (DragCacheRemovals)
};
