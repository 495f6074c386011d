#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

/** One cached copy: the file name inside the cache folder and what it holds. */
struct DragCacheEntry
{
    std::string localFile;
    std::string etag;
    juce::int64 sizeBytes = 0;
    juce::int64 lastAccessTimeMs = 0;
};

/** The process-wide store of files already fetched for drags out of the
    editor, in the folder "cache" of the application-data folder with its
    settings.txt and manifest.json. Held under a byte limit by evicting the
    least recently used copies.

    A cached copy is always named by makeCacheFileName from its key; entries
    of the manifest naming anything else are dropped at load and their files
    left alone, so an edited manifest can never make the cache delete a file.
    The load also removes the partial files of copies that never completed
    (the process ended during one): only those right in the folder and named
    as isPartialCopyName says.

    Used from the message thread and from drag workers. One non-recursive lock
    guards everything; log lines are written under it, so the Logger's lock is
    taken inside this one and nothing else ever is. The lock is never held
    while a whole file is copied: store copies without it, so logout, clear,
    eviction and the Options page, all on the message thread, wait at most
    for a few small file operations.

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

    static constexpr juce::int64 defaultMaxBytes = 500LL * 1024 * 1024;

    /** The cache of this process, created on first use from any thread: reads
        settings.txt, then manifest.json. */
    static DragCache& getInstance();

    /** A cache over another folder; tests use a temporary one and may pass
        their own clock. Reads the two files as getInstance does. */
    explicit DragCache (const juce::File& cacheFolder, Clock clock = {});

    /** The key of one blob as one user sees it: the user, the scope and the
        project are part of it, so that one user's or one scope's copy is never
        handed out for another's blob of the same path. */
    static std::string makeKey (const std::string& userId, const std::string& scope,
                                const std::string& projectId, const std::string& blobPath);

    //==============================================================================
    /** Copies file into the cache under key and records it; evicts while over
        the limit. A file that does not exist changes nothing.

        The copy runs without the lock, into a file of its own in the cache
        folder that is renamed into place under the lock once complete: no
        reader ever sees part of a copy, and none waits for one. A stop, or a
        clearAll, that comes while the file is copied ends the copy within one
        block, deletes what was copied and records nothing. Blocking: drag
        workers only. */
    void store (const std::string& key, const juce::File& file, const std::string& etag, juce::int64 sizeBytes,
                const StopCheck& stopped = {});

    /** The cached copy of key, refreshing its access time; an empty File when
        there is none (an entry whose copy has gone is dropped). The new
        access time reaches manifest.json with flushManifest or the next
        change that writes it, so a hit costs no file write. */
    juce::File getCachedFile (const std::string& key, const StopCheck& stopped = {});

    /** Writes manifest.json when an access time changed since it was last written. */
    void flushManifest (const StopCheck& stopped = {});

    /** The recorded ETag of key, "" without an entry. */
    std::string getCachedEtag (const std::string& key);

    /** Deletes key's copy and forgets the entry. */
    void invalidate (const std::string& key, const StopCheck& stopped = {});

    /** Deletes the least recently used copies until the total is within the limit. */
    void evictIfNeeded();

    /** Deletes every cached copy (failures ignored), forgets every entry,
        writes the empty manifest and logs it. Copies under way stop within a
        block and are recorded nothing; it does not wait for them. */
    void clearAll();

    /** Deletes the cached copies of one user's entries (the keys makeKey made
        for userId) and forgets those entries; every other user's stay.
        Writes the manifest and logs it when an entry went. */
    void clearUser (const std::string& userId);

    /** Keeps everything when the cache is set to survive logout, else clears it. */
    void onLogout();

    //==============================================================================
    int getEntryCount();
    juce::int64 getTotalBytes();
    juce::int64 getMaxCacheBytes();
    /** Saves settings.txt, then evicts down to the new limit. */
    void setMaxCacheBytes (juce::int64 bytes);
    bool getPersistOnLogout();
    void setPersistOnLogout (bool persist);

    const juce::File& getFolder() const noexcept { return folder; }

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
    static std::map<std::string, DragCacheEntry> parseManifest (const juce::String& text);

private:
    void loadSettings();
    void loadManifest();
    void removePartialCopies();
    void saveSettings();       // the caller holds the lock
    void saveManifest();       // the caller holds the lock
    void evictLocked (juce::int64 total);
    void recordLocked (const std::string& key, const juce::File& copied, const juce::File& destination,
                       const std::string& etag, juce::int64 sizeBytes);

    /** The cached copy an entry names; its name was checked when the entry was made. */
    juce::File getCachedCopy (const std::string& localFile) const;

    const juce::File folder;
    const Clock clock;
    std::mutex mutex;
    std::map<std::string, DragCacheEntry> entries;
    juce::int64 maxBytes = defaultMaxBytes;
    bool persistOnLogout = false;
    bool manifestStale = false;   // an access time is newer than manifest.json's

    // Moves on with every clearAll; read without the lock by the copies under
    // way, which end when it moved since they began.
    std::atomic<std::uint64_t> clears { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragCache)
};
