#pragma once

#include "DragCacheFiles.h"
#include "DragCacheManifest.h"
#include "DragCacheRemovals.h"
#include "DragCacheSettings.h"
#include "DragCacheStamps.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/** The store of files already fetched for drags out of the editor, in the
    folder "cache" of the application-data folder with its settings.txt and
    manifest.json. Held under a byte limit by evicting the least recently
    used copies. One per process; every host process of the user shares the
    folder.

    The composition of a few small parts, each with its own header: the
    names of the copies and the keys (DragCacheNames), the two files' text
    (DragCacheFiles), settings.txt (DragCacheSettings), manifest.json and
    this process's changes not yet in it (DragCacheManifest), the copies'
    stamps (DragCacheStamps), the deletions (DragCacheRemovals) and the
    load's sweeps (DragCacheSweeps). The cache keeps the entries and the lock
    that guards them.

    A cached copy is always named by makeCacheFileName from its key; entries
    of the manifest naming anything else are dropped at load. The load also
    removes what no entry can ever hand out: copies no entry names and the
    partial files of copies that never completed; it does so only when
    manifest.json was read (or is missing): one that could not be read
    removes nothing, and the next change reads it again.

    Two processes. Each change reads manifest.json again under its lock,
    applies this process's changes onto what it holds now and writes it
    whole; a copy is put in place and recorded under that lock, and the
    load's sweeps run under it, so no process ever takes another's new copy
    for an unnamed one. The lock is held only across that read, a few renames
    or deletions and the write; it is waited for at most manifestLockWait,
    also on the message thread (a fetch's new copy, on its worker, up to
    copyLockWait). The figures the Options page shows are read from the file
    as it is then, and the settings are read again whenever they decide
    something (a store's or an eviction's limit, the logout) or are shown:
    another process may have changed either. A store reads them once, before
    its locks.

    A change that could not get the manifest's lock deletes no copy: this
    process's view may be stale (another process may have stored a key again
    since, into the same file). Its entries' removals are kept as any change
    made without the lock is, and the next change that has the lock deletes
    their copies, except one the file as it is then names again: another
    process's later change of the key stands (DragCacheRemovals). An eviction
    waits whole, and runs then on the entries as they are. A look-up without
    the lock drops no copy whose stamp it does not know: another process may
    have set it.

    A hit hands out a copy only while it is still what the cache left: its
    size and modification time are recorded in its entry (the cache's own
    changes of its time included), and a copy found otherwise is dropped and
    fetched again. A copy that could not be deleted (a host holds a hand-over
    of it open: a hard link) keeps its entry, marked obsolete, so that a
    later clear deletes it.

    Used from the message thread and from drag workers. One non-recursive lock
    guards the entries; log lines are written under it, so the Logger's lock
    (and the whole-file writer's own small one) are taken inside it, and
    nothing else ever is: the manifest's cross-process lock is always taken
    before it. The lock is never held while a whole file is copied: store
    copies without it, so logout, clear, eviction and the Options page, all on
    the message thread, wait at most for a few small file operations.

    The calls a drag worker makes take its stop check (empty: none). It is
    asked under the lock, and once it answers true the call changes and
    writes nothing: a worker stopped before a logout clears the cache, or
    before an account deletion removes its folder, can never write into it
    later. */
class DragCache
{
public:
    /** Milliseconds since 1970-01-01 UTC. */
    using Clock = std::function<juce::int64()>;

    /** True once a worker's calls must write nothing more. Asked under the
        cache's lock (and between the blocks of a copy), so it only reads
        flags: it must not block, lock or call back into the cache. */
    using StopCheck = std::function<bool()>;

    static constexpr juce::int64 defaultMaxBytes = DragCacheSettings::defaultMaxBytes;

    /** The cache of this process, created on first use from any thread: reads
        settings.txt, then manifest.json. It lives until the module unloads,
        after the module's drain has ended every drag worker. */
    static DragCache& getInstance();

    /** A cache over another folder; tests use a temporary one and may pass
        their own clock. Reads the two files as getInstance does. */
    explicit DragCache (const juce::File& cacheFolder, Clock clock = {});
    ~DragCache();

    /** The key of one blob as one user sees it: the user, the scope and the
        project are part of it, so that one user's or one scope's copy is never
        handed out for another's blob of the same path. */
    static std::string makeKey (const std::string& userId, const std::string& scope,
                                const std::string& projectId, const std::string& blobPath);

    //==============================================================================
    /** Copies file into the cache under key and records it; evicts while over
        the limit settings.txt holds when the copy is complete. A file that
        does not exist changes nothing.

        The copy runs without the lock, into a file of its own in the cache
        folder that is renamed into place under the lock once complete: no
        reader ever sees part of a copy, and none waits for one. A stop, or a
        clear, that comes while the file is copied ends the copy within one
        block, deletes what was copied and records nothing. Blocking: drag
        workers only. */
    void store (const std::string& key, const juce::File& file, const std::string& etag, juce::int64 sizeBytes,
                const StopCheck& stopped = {});

    /** The cached copy of key, or an empty File when there is none still as
        the cache left it. A key this process does not know, or whose copy
        changed, is looked up in manifest.json as it is now (another process
        may have stored it, or set its time); an entry whose copy has gone is
        then dropped, and one whose copy was changed by someone else is
        dropped with its copy (only under the manifest's lock: without it,
        such a copy is no hit and stays).

        A hit refreshes the access time, which reaches manifest.json with
        flushManifest or the next change that writes it: a hit costs no file
        write. Only a copy last written more than touchEveryMs ago first has
        its modification time set to now, as the hand-over that follows must
        carry (a hard link shares it: the drag folder's clean-up ages
        hand-overs from their drag); that time is written to manifest.json at
        once, under its lock, so that no other process takes it for an edit. */
    juce::File getCachedFile (const std::string& key, const StopCheck& stopped = {});

    /** Writes manifest.json when a hit's times have not reached it yet, and
        deletes what waited for its lock. */
    void flushManifest (const StopCheck& stopped = {});

    /** The recorded ETag of key, "" without an entry. */
    std::string getCachedEtag (const std::string& key);

    /** Deletes key's copy and forgets the entry (or marks it obsolete when the
        copy could not be deleted). Without the manifest's lock the entry is
        forgotten, and the copy waits for the next change that has it; so
        do the copies of the calls below. */
    void invalidate (const std::string& key, const StopCheck& stopped = {});

    /** Deletes the least recently used copies until the total is within the
        limit; an entry whose copy could not be deleted stays. */
    void evictIfNeeded();

    /** Deletes every cached copy, of every process, and forgets their
        entries, except those whose copy could not be deleted, which stay
        (obsolete) for the next clear; writes the manifest and logs it. Copies
        under way stop within a block and are recorded nothing; it does not
        wait for them. */
    void clearAll();

    /** clearAll for the entries of one user's keys only (keys made by
        makeKey with that userId). Copies under way, of any user, stop as
        they do for clearAll. */
    void clearUser (const std::string& userId);

    /** Keeps everything when the cache is set to survive logout, else clears it. */
    void onLogout();

    //==============================================================================
    /** The number of entries and their total. */
    struct Figures
    {
        int entryCount = 0;
        juce::int64 totalBytes = 0;
    };

    /** The entries and their total as manifest.json holds them now, with
        this process's changes not yet in it (obsolete entries included: their
        copies are still on the disk). Read under the manifest's lock; when
        the file cannot be had, what this process knows. getFigures gives
        both from one read. Message thread (the Options page). */
    Figures getFigures();
    int getEntryCount();
    juce::int64 getTotalBytes();

    /** The figures as this process last read manifest.json, with its own
        changes since: no file is read. */
    Figures getKnownFigures();

    using Settings = DragCacheSettings::Values;

    /** The settings as settings.txt holds them now (loadSettings): getSettings
        gives both from one read. */
    Settings getSettings();
    juce::int64 getMaxCacheBytes();
    bool getPersistOnLogout();

    /** The settings as this process last read or saved them: no file is read. */
    Settings getKnownSettings();

    /** Saves the limit in settings.txt (saveSettings: onto what the file
        holds now), then evicts down to the new limit. A save that fails is
        logged and evicts nothing; the settings are then the file's again
        (DragCacheSettings::save). Whether it was saved. Message thread. */
    bool setMaxCacheBytes (juce::int64 bytes);
    /** Saves the flag as setMaxCacheBytes saves the limit. */
    bool setPersistOnLogout (bool persist);

    const juce::File& getFolder() const noexcept { return folder; }

    /** How long a change waits for another process's hold of manifest.json
        or settings.txt, which lasts a few small file operations. */
    static constexpr std::chrono::milliseconds manifestLockWait = DragCacheManifest::lockWait;

    /** How long a fetch's worker waits to put its new copy in place. */
    static constexpr std::chrono::milliseconds copyLockWait = DragCacheManifest::copyLockWait;

    /** A hit sets the time of a copy last written longer ago than this. */
    static constexpr juce::int64 touchEveryMs = DragCacheStamps::touchEveryMs;

    //==============================================================================
    /** Sixteen lower-case hex digits of two FNV-1a hashes of key, then the
        extension as it is. */
    static std::string makeCacheFileName (const std::string& key, const std::string& extension);

    /** True when localFile is exactly the name makeCacheFileName gives key with
        an extension that is a plain one (a dot, then no separator, ':' or
        control character). */
    static bool isOwnFileName (const std::string& key, const std::string& localFile);

    /** True when fileName has the form of the file a copy is written to
        until it is complete: "." + a name makeCacheFileName gives (with a
        plain extension) + "." + 32 lower-case hex digits + ".partial". */
    static bool isPartialCopyName (const std::string& fileName);

    /** The settings a settings.txt text gives, starting from the values passed in. */
    static void parseSettings (const juce::String& text, juce::int64& maxBytes, bool& persistOnLogout);

    /** The usable entries of a manifest.json text, before the files are looked at. */
    static DragCacheEntries parseManifest (const juce::String& text);

private:
    using CopyState = DragCacheStamps::CopyState;

    /** Reads settings.txt again: another process may have changed it. */
    void loadSettings();
    /** Writes this process's changed settings onto what settings.txt holds now. */
    bool saveSettings();
    /** The first read of manifest.json, then the sweeps it allows. */
    void loadManifest();
    /** Writes manifest.json when changes wait for it. The caller holds both
        locks and has refreshed the entries (refreshLocked answered true). */
    void saveManifest();

    /** Runs change under both locks (fresh: the entries were read again
        under the manifest's, and it may delete copies), then writes. */
    bool changeManifest (const StopCheck& stopped, const std::function<void (bool fresh)>& change);

    // The caller holds the lock, and for refreshLocked the manifest's too.
    bool refreshLocked();
    /** Reads the entries again when manifestLock was had, then deletes and
        evicts (by maxBytes) what waited for it: true when a change may
        delete copies and be written. */
    bool freshenLocked (const DragCacheManifest::Lock& manifestLock, juce::int64 maxBytes);
    CopyState copyStateLocked (const std::string& key) const;
    juce::File useLocked (const std::string& key, bool touch);
    void recordLocked (const std::string& key, const juce::File& copied, const juce::File& destination,
                       const std::string& etag, juce::int64 sizeBytes, juce::int64 maxBytes, bool fresh);

    const juce::File folder;
    const Clock clock;
    DragCacheSettings settings;
    DragCacheStamps stamps;
    DragCacheManifest manifest;

    std::mutex mutex;
    DragCacheEntries entries;                            // guarded by mutex, as is manifest
    DragCacheRemovals removals { entries, manifest, stamps };

    // Moves on with every clear; read without the lock by the copies under
    // way, which end when it moved since they began.
    std::atomic<std::uint64_t> clears { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragCache)
};
