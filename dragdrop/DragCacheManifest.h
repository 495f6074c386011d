#pragma once

#include "DragCacheFiles.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform { class CrossProcessLock; }

class DragCacheStamps;

/** The drag cache's manifest.json, which every host process of the user
    shares, and this process's changes of its entries that the file may not
    hold yet.

    The file is changed only under a lock every process takes for it
    (wholefile::lockNameFor): each change reads it again, applies this
    process's changes onto what it holds now (keeping the entries another
    process added or changed since) and writes it whole. A change made
    without the lock, or whose write failed, stays here and goes with the
    next write that succeeds. A file that is there but cannot be read is
    never written over: the changes wait for a read that succeeds.

    No lock of its own: the cache calls it under its lock (and holds the
    manifest's across a read, its changes and the write). */
class DragCacheManifest
{
public:
    /** file: manifest.json in the cache folder. */
    explicit DragCacheManifest (juce::File file);
    ~DragCacheManifest();

    using Lock = std::unique_ptr<platform::CrossProcessLock>;

    /** The manifest's lock, waited for at most lockWait; null (logged) when
        another process kept it. */
    Lock lock() const;

    /** The same, waiting at most copyLockWait, and giving up once calledOff
        answers true (unlogged then). */
    Lock lockUnless (const std::function<bool()>& calledOff) const;

    /** What the first read found. */
    enum class Loaded
    {
        missing,     ///< no file: nothing to keep
        read,        ///< read: its usable entries were added
        unreadable   ///< there, but could not be read: nothing is known of it
    };

    /** The first read: adds the file's usable entries to entries (a file
        that holds no manifest adds none). */
    Loaded load (DragCacheEntries& entries) const;

    /** Reads the file again and makes entries what it holds now with this
        process's changes applied (those another process overtook are
        dropped); entries without a stamp get their copy's. No file, or no
        manifest in it: entries stand, and the next write puts them back.
        False when the file could not be read: entries stand, and nothing may
        be written. */
    bool refresh (DragCacheEntries& entries, const DragCacheStamps& stamps);

    /** Sets key's entry in entries (none: erases it) and records the change
        for the next write. */
    void set (DragCacheEntries& entries, const std::string& key, std::optional<DragCacheEntry> after);

    /** Writes entries when changes wait for it; a failed write is logged and
        they wait on. Only after a refresh that answered true, under the lock. */
    void save (const DragCacheEntries& entries);

    /** Writes entries as they are: a load's record of the stamps it gave
        entries of an older version. Only under the lock. */
    void rewrite (const DragCacheEntries& entries) const;

    bool hasUnsavedChanges() const noexcept { return ! unsaved.empty(); }

    /** How long a change waits for another process's hold of the file,
        which lasts a few small file operations. */
    static constexpr std::chrono::milliseconds lockWait { 1000 };

    /** How long a fetch's worker waits to put its new copy in place: a copy
        recorded without the lock is not yet in the file, where another
        process's load would take it for an unnamed one. */
    static constexpr std::chrono::milliseconds copyLockWait { 10000 };

private:
    const juce::File file;
    std::map<std::string, DragCacheChange> unsaved;

    JUCE_DECLARE_NON_COPYABLE (DragCacheManifest)
};
