#pragma once

#include "DragCacheFiles.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class DragCacheManifest;
class DragCacheStamps;

/** Deleting cached copies and forgetting their entries: one key, the least
    recently used while over the limit, or every key a clear covers (all of
    them, or one user's). Each change goes through the manifest, so that the
    next write carries it.

    A copy is deleted only under the manifest's lock, with the entries read
    again under it (underLock): without it this process's view may be stale
    (another process may have stored a key again since, into the same file),
    and it decides no deletion. A removal asked without the lock forgets the
    entry here and records it for the next write, as every change made
    without the lock is kept; its copy waits, and settle deletes it once the
    lock is had, unless an entry of the file as it is then names the copy
    (another process's later change of the key stands). An eviction asked
    without the lock waits whole: settle runs it on the entries as they are
    then.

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
        entry, and without the lock. */
    bool remove (const std::string& key, bool underLock);

    /** The copy replaced names, which key's entry no longer names (it was
        stored again under another name): deleted under the lock (one that
        stays is no entry's, and the next load removes it), else once the
        lock is had. */
    void removeReplaced (const std::string& key, const DragCacheEntry& replaced, bool underLock);

    /** Deletes the least recently used copies until the entries' total is
        within maxBytes, logging each. */
    void evict (juce::int64 maxBytes, bool underLock);

    /** remove for every key covers answers true for; how many copies could
        not be deleted. */
    int clear (const std::function<bool (const std::string& key)>& covers, bool underLock);

    /** Clears the keys of one user (made by DragCache::makeKey with that
        userId), logging it. */
    void clearUser (const std::string& userId, bool underLock);

    /** Clears every key, logging it. */
    void clearAll (bool underLock);

    /** Under the lock, right after the entries were read again: deletes the
        copies whose removal waited for it (an obsolete entry keeps one that
        could not be deleted), then runs a waiting eviction with maxBytes. */
    void settle (juce::int64 maxBytes);

    /** True while a deletion or an eviction waits for the lock. */
    bool isWaiting() const noexcept { return evictionWaits || ! waiting.empty(); }

    /** The sum of the entries' sizes, obsolete ones included. */
    static juce::int64 totalOf (const DragCacheEntries& entries);

private:
    DragCacheEntries& entries;
    DragCacheManifest& manifest;
    const DragCacheStamps& stamps;

    std::vector<std::pair<std::string, DragCacheEntry>> waiting;   // removed without the lock: key, and the entry that named the copy
    bool evictionWaits = false;

    JUCE_DECLARE_NON_COPYABLE (DragCacheRemovals)
};
