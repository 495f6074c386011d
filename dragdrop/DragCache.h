#pragma once

#include <juce_core/juce_core.h>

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
    settings.txt and manifest.json.

    Used from the message thread and from drag workers. One non-recursive lock
    guards everything; log lines are written under it, so the Logger's lock is
    taken inside this one and nothing else ever is. */
class DragCache
{
public:
    /** The cache of this process, created on first use from any thread: reads
        settings.txt, then manifest.json. */
    static DragCache& getInstance();

    /** A cache over another folder; tests use a temporary one. Reads the two
        files as getInstance does. */
    explicit DragCache (const juce::File& cacheFolder);

    /** Deletes every cached copy (failures ignored), forgets every entry,
        writes the empty manifest and logs it. */
    void clearAll();

    /** Keeps everything when the cache is set to survive logout, else clears it. */
    void onLogout();

    int getEntryCount();
    bool getPersistOnLogout();

private:
    void loadSettings();
    void loadManifest();
    void saveManifest();       // the caller holds the lock

    /** The cached copy an entry names, or none when the name would leave the
        cache folder or points at the folder itself. */
    juce::File getCachedCopy (const std::string& localFile) const;

    const juce::File folder;
    std::mutex mutex;
    std::map<std::string, DragCacheEntry> entries;
    bool persistOnLogout = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragCache)
};
