#include "DragCache.h"

#include "AppDataDirectory.h"
#include "CrossProcessLock.h"
#include "DragCacheNames.h"
#include "DragCacheSweeps.h"
#include "Logger.h"
#include "StoppableCopy.h"

namespace cachenames = dragdrop::cachenames;
namespace cachefiles = dragdrop::cachefiles;

namespace
{
constexpr const char* settingsFileName = "settings.txt";
constexpr const char* manifestFileName = "manifest.json";

bool isStopped (const DragCache::StopCheck& stopped)
{
    return stopped && stopped();
}

/** The file a copy is written to before it is complete: hidden, in the cache
    folder (so that putting it in place is a rename on one volume), and named
    for this copy alone, since two workers may store one key at once. No
    entry ever names it, so a load never takes it for a cached copy; a load
    removes it once it is stale (DragCacheSweeps). */
juce::File partialCopyOf (const juce::File& destination)
{
    const auto name = cachenames::partialCopyName (destination.getFileName().toStdString(),
                                                   juce::Uuid().toString().toStdString());
    return destination.getSiblingFile (juce::String::fromUTF8 (name.c_str()));
}

/** The wall clock the copies' file times are compared with. */
juce::int64 wallClockMs()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

DragCache& DragCache::getInstance()
{
    static DragCache instance { getAppDataDirectory().getChildFile ("cache") };
    return instance;
}

DragCache::DragCache (const juce::File& cacheFolder, Clock c)
    : folder (cacheFolder),
      clock (c ? std::move (c) : Clock ([] { return juce::Time::currentTimeMillis(); })),
      settings (cacheFolder.getChildFile (settingsFileName), manifestLockWait),
      stamps (cacheFolder),
      manifest (cacheFolder.getChildFile (manifestFileName))
{
    loadManifest();
}

DragCache::~DragCache() = default;

std::string DragCache::makeKey (const std::string& userId, const std::string& scope,
                                const std::string& projectId, const std::string& blobPath)
{
    return cachenames::makeKey (userId, scope, projectId, blobPath);
}

std::string DragCache::makeCacheFileName (const std::string& key, const std::string& extension)
{
    return cachenames::makeCacheFileName (key, extension);
}

bool DragCache::isOwnFileName (const std::string& key, const std::string& localFile)
{
    return cachenames::isOwnFileName (key, localFile);
}

bool DragCache::isPartialCopyName (const std::string& fileName)
{
    return cachenames::isPartialCopyName (fileName);
}

void DragCache::parseSettings (const juce::String& text, juce::int64& maxBytesOut, bool& persistOut)
{
    cachefiles::parseSettings (text, maxBytesOut, persistOut);
}

DragCacheEntries DragCache::parseManifest (const juce::String& text)
{
    return cachefiles::parseManifest (text).value_or (DragCacheEntries {});
}

//==============================================================================
void DragCache::loadSettings()
{
    settings.load();
}

bool DragCache::saveSettings()
{
    return settings.save();
}

void DragCache::loadManifest()
{
    const auto manifestLock = manifest.lock();
    const std::scoped_lock lock (mutex);

    DragCacheEntries read;
    switch (manifest.load (read))
    {
        case DragCacheManifest::Loaded::unreadable:
            // It names copies this process cannot know: it decides nothing.
            // The next change reads it again.
            Logger::getInstance().warn ("DragCache: manifest.json could not be read, starting empty; "
                                        "its copies stay and the next change reads it again");
            return;

        case DragCacheManifest::Loaded::read:
        {
            for (auto& [key, entry] : read)
                if (stamps.copyOf (entry.localFile).existsAsFile())
                    entries.emplace (key, std::move (entry));

            Logger::getInstance().info ("DragCache: loaded " + std::to_string (entries.size()) + " cached entries");

            // Entries whose copies are gone leave the file too, so that every
            // later read of it (the Options page's figures) counts only what
            // is there; and for a manifest of an older version the copies'
            // stamps are recorded at once, so that an edit from here on is
            // known for one.
            const bool dropped = entries.size() < read.size();
            if ((stamps.fillMissing (entries) > 0 || dropped) && manifestLock != nullptr)
                manifest.rewrite (entries);
            break;
        }

        case DragCacheManifest::Loaded::missing:
            break;
    }

    // Only under the manifest's lock: a copy another process has put in
    // place is recorded before that process lets the lock go.
    if (manifestLock != nullptr)
    {
        const DragCacheSweeps sweeps (folder);
        sweeps.removeUnnamedCopies (entries);
        sweeps.removeStalePartialCopies (wallClockMs());
    }
}

bool DragCache::refreshLocked()
{
    return manifest.refresh (entries, stamps);
}

bool DragCache::freshenLocked (const DragCacheManifest::Lock& manifestLock, juce::int64 maxBytes)
{
    if (manifestLock == nullptr || ! refreshLocked())
        return false;

    removals.settle (maxBytes);
    return true;
}

void DragCache::saveManifest()
{
    manifest.save (entries);
}

bool DragCache::changeManifest (const StopCheck& stopped, const std::function<void (bool fresh)>& change)
{
    const auto manifestLock = manifest.lock();
    const std::scoped_lock lock (mutex);
    if (isStopped (stopped))
        return false;

    const bool fresh = freshenLocked (manifestLock, settings.getMaxBytes());
    change (fresh);
    if (fresh)
        saveManifest();
    return true;
}

//==============================================================================
void DragCache::store (const std::string& key, const juce::File& file, const std::string& etag, juce::int64 sizeBytes,
                       const StopCheck& stopped)
{
    if (! file.existsAsFile())
        return;

    // Under the lock: the copy's name and where it is written meanwhile.
    juce::File destination, partial;
    std::uint64_t clearsBefore = 0;
    {
        const std::scoped_lock lock (mutex);
        if (isStopped (stopped))
            return;
        folder.createDirectory();

        auto extension = file.getFileExtension().toStdString();
        if (! cachenames::isPlainExtension (extension))
            extension.clear();

        destination = folder.getChildFile (juce::String::fromUTF8 (makeCacheFileName (key, extension).c_str()));
        partial = partialCopyOf (destination);
        clearsBefore = clears.load();
    }

    // Without the lock: a file of gigabytes takes seconds to copy, and
    // logout, clear, eviction and the Options page (on the message thread)
    // must not wait for it. A clear or a stop meanwhile ends it within a block.
    const auto calledOff = [this, clearsBefore, &stopped] { return clears.load() != clearsBefore || isStopped (stopped); };
    if (! dragdrop::copyFileUnlessStopped (file, partial, calledOff))
    {
        if (! calledOff())
            Logger::getInstance().warn ("DragCache: failed to copy file to cache: " + destination.getFullPathName().toStdString());
        return;
    }

    // The limit as settings.txt holds it now: another process may have
    // changed it since this one last read it. Read once, before the locks:
    // nobody waits on them for a read of that file.
    const auto maxBytes = settings.read().maxBytes;

    // Put in place and recorded under the manifest's lock, in one step.
    const auto manifestLock = manifest.lockUnless (calledOff);
    const std::scoped_lock lock (mutex);
    if (calledOff())
    {
        partial.deleteFile();   // complete, but a clear or a stop came after its last block
        return;
    }

    const bool fresh = freshenLocked (manifestLock, maxBytes);
    recordLocked (key, partial, destination, etag, sizeBytes, maxBytes, fresh);
    if (fresh)
        saveManifest();
}

void DragCache::recordLocked (const std::string& key, const juce::File& copied, const juce::File& destination,
                              const std::string& etag, juce::int64 sizeBytes, juce::int64 maxBytes, bool fresh)
{
    // Stored again with another extension: the older copy goes. Should it
    // stay (held open), no entry names it any more and the next load removes it.
    const auto old = entries.find (key);
    if (old != entries.end() && stamps.copyOf (old->second.localFile) != destination)
        removals.removeReplaced (key, old->second, fresh);

    // One rename on the volume: whoever opens the destination gets the old
    // copy or the new one, never part of one. A hand-over linked to the old
    // copy keeps it.
    if (! copied.replaceFileIn (destination))
    {
        copied.deleteFile();
        Logger::getInstance().warn ("DragCache: failed to copy file to cache: " + destination.getFullPathName().toStdString());
        return;
    }

    manifest.set (entries, key, DragCacheEntry { destination.getFileName().toStdString(), etag, sizeBytes, clock(),
                                                 DragCacheStamps::stampOf (destination), false });
    Logger::getInstance().info ("DragCache: stored " + key + " (" + std::to_string (sizeBytes) + " bytes, etag=" + etag + ")");
    removals.evict (maxBytes, fresh);
}

DragCache::CopyState DragCache::copyStateLocked (const std::string& key) const
{
    const auto found = entries.find (key);
    return found == entries.end() ? CopyState::none : stamps.stateOf (found->second, wallClockMs());
}

juce::File DragCache::useLocked (const std::string& key, bool touch)
{
    auto used = entries.at (key);
    const auto copy = stamps.copyOf (used.localFile);
    used.lastAccessTimeMs = clock();

    // A hand-over linked to the copy shares its time, which the drag
    // folder's clean-up reads: it must count from about this drag. The
    // cache records the time it set, so that no process takes it for an
    // edit. The write follows at once (the caller's), before any other
    // process could look.
    if (touch)
        if (const auto stamp = DragCacheStamps::touch (copy))
            used.stamp = stamp;

    manifest.set (entries, key, std::move (used));
    return copy;
}

juce::File DragCache::getCachedFile (const std::string& key, const StopCheck& stopped)
{
    {
        // A copy as stored whose time is recent enough: no file is looked
        // at but the copy, and none is written.
        const std::scoped_lock lock (mutex);
        if (isStopped (stopped))
            return {};
        if (copyStateLocked (key) == CopyState::asStored)
            return useLocked (key, false);
    }

    // Not such a hit as this process knows the key: manifest.json may know
    // better (another process stored it, or set the copy's time).
    const auto manifestLock = manifest.lock();
    const std::scoped_lock lock (mutex);
    if (isStopped (stopped))
        return {};

    const bool fresh = freshenLocked (manifestLock, settings.getMaxBytes());
    juce::File hit;
    switch (const auto state = copyStateLocked (key))
    {
        case CopyState::none:
            return {};

        case CopyState::asStored:
        case CopyState::asStoredLongAgo:
            // Without the manifest's lock the time stays: another process
            // would take a change it cannot read for an edit.
            hit = useLocked (key, state == CopyState::asStoredLongAgo && fresh);
            break;

        case CopyState::gone:
            manifest.set (entries, key, std::nullopt);   // deleted from outside
            break;

        case CopyState::changed:
            // Without the manifest's lock the stamp may be one another
            // process set and recorded (its hit): no hit, and nothing goes
            // until the stamp is read again under the lock.
            if (! fresh)
                break;

            // Someone wrote into the copy: a host editing a hand-over in place.
            Logger::getInstance().info ("DragCache: the copy of " + key + " changed since it was stored, dropping it");
            removals.remove (key, true);
            break;
    }

    if (fresh)
        saveManifest();
    return hit;
}

void DragCache::flushManifest (const StopCheck& stopped)
{
    {
        const std::scoped_lock lock (mutex);
        if ((! manifest.hasUnsavedChanges() && ! removals.isWaiting()) || isStopped (stopped))
            return;
    }
    changeManifest (stopped, [] (bool) {});
}

std::string DragCache::getCachedEtag (const std::string& key)
{
    const std::scoped_lock lock (mutex);
    const auto it = entries.find (key);
    return it == entries.end() ? std::string() : it->second.etag;
}

void DragCache::invalidate (const std::string& key, const StopCheck& stopped)
{
    changeManifest (stopped, [this, &key] (bool fresh)
    {
        if (entries.count (key) == 0)
            return;

        removals.remove (key, fresh);
        Logger::getInstance().info ("DragCache: invalidated " + key);
    });
}

void DragCache::evictIfNeeded()
{
    loadSettings();
    changeManifest ({}, [this] (bool fresh) { removals.evict (settings.getMaxBytes(), fresh); });
}

void DragCache::clearAll()
{
    changeManifest ({}, [this] (bool fresh)
    {
        ++clears;   // copies under way stop at their next block and record nothing
        removals.clearAll (fresh);
    });
}

void DragCache::clearUser (const std::string& userId)
{
    changeManifest ({}, [this, &userId] (bool fresh)
    {
        ++clears;   // copies under way, of any user, stop as they do for clearAll
        removals.clearUser (userId, fresh);
    });
}

void DragCache::onLogout()
{
    if (getPersistOnLogout())
    {
        Logger::getInstance().info ("DragCache: kept on logout (persistAcrossLogout=true)");
        return;
    }

    clearAll();
    Logger::getInstance().info ("DragCache: cleared on logout (persistAcrossLogout=false)");
}

//==============================================================================
DragCache::Figures DragCache::getFigures()
{
    const auto manifestLock = manifest.lock();
    const std::scoped_lock lock (mutex);
    if (manifestLock != nullptr)
        refreshLocked();
    return { static_cast<int> (entries.size()), DragCacheRemovals::totalOf (entries) };
}

int DragCache::getEntryCount()
{
    return getFigures().entryCount;
}

juce::int64 DragCache::getTotalBytes()
{
    return getFigures().totalBytes;
}

DragCache::Figures DragCache::getKnownFigures()
{
    const std::scoped_lock lock (mutex);
    return { static_cast<int> (entries.size()), DragCacheRemovals::totalOf (entries) };
}

DragCache::Settings DragCache::getSettings()
{
    return settings.read();
}

juce::int64 DragCache::getMaxCacheBytes()
{
    return getSettings().maxBytes;
}

bool DragCache::getPersistOnLogout()
{
    return getSettings().persistOnLogout;
}

DragCache::Settings DragCache::getKnownSettings()
{
    return settings.current();
}

bool DragCache::setMaxCacheBytes (juce::int64 bytes)
{
    settings.setMaxBytes (bytes);
    if (! saveSettings())
        return false;
    evictIfNeeded();
    return true;
}

bool DragCache::setPersistOnLogout (bool persist)
{
    settings.setPersistOnLogout (persist);
    return saveSettings();
}
