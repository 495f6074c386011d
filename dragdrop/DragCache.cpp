#include "DragCache.h"

#include "AppDataDirectory.h"
#include "CrossProcessLock.h"
#include "DragCacheNames.h"
#include "FileStamp.h"
#include "Logger.h"
#include "StoppableCopy.h"
#include "WholeFile.h"

#include <algorithm>
#include <set>
#include <vector>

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
    removes it (DragCache::isPartialCopyName knows its form). */
juce::File partialCopyOf (const juce::File& destination)
{
    const auto name = cachenames::partialCopyName (destination.getFileName().toStdString(),
                                                   juce::Uuid().toString().toStdString());
    return destination.getSiblingFile (juce::String::fromUTF8 (name.c_str()));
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
      settings (cacheFolder.getChildFile (settingsFileName), manifestLockWait)
{
    loadManifest();
    removePartialCopies();
}

DragCache::~DragCache() = default;

std::string DragCache::userKeyPrefix (const std::string& userId)
{
    return "user:" + cachenames::percentEscape (userId) + "/scope:";
}

std::string DragCache::makeKey (const std::string& userId, const std::string& scope,
                                const std::string& projectId, const std::string& blobPath)
{
    // The three escaped parts hold no '/', so the blob path that follows them
    // can never be mistaken for one of them.
    return userKeyPrefix (userId) + cachenames::percentEscape (scope)
         + "/project:" + cachenames::percentEscape (projectId) + "/" + blobPath;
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

juce::File DragCache::manifestFile() const { return folder.getChildFile (manifestFileName); }

juce::File DragCache::getCachedCopy (const std::string& localFile) const
{
    return folder.getChildFile (juce::String::fromUTF8 (localFile.c_str()));
}

std::optional<DragCacheCopyStamp> DragCache::stampOf (const juce::File& copy) const
{
    const auto stamp = platform::readFileStamp (copy.getFullPathName().toStdString());
    if (! stamp)
        return std::nullopt;
    return DragCacheCopyStamp { stamp->sizeBytes, stamp->modifiedNs / 1000 };
}

std::unique_ptr<platform::CrossProcessLock> DragCache::lockManifest() const
{
    auto held = platform::CrossProcessLock::acquire (wholefile::lockNameFor (manifestFile()), manifestLockWait);
    if (held == nullptr)
        Logger::getInstance().warn ("DragCache: manifest.json stayed locked by another process; this change waits for a later write");
    return held;
}

std::unique_ptr<platform::CrossProcessLock> DragCache::lockManifestUnless (const std::function<bool()>& calledOff) const
{
    auto held = platform::CrossProcessLock::acquireUnless (wholefile::lockNameFor (manifestFile()), copyLockWait, calledOff);
    if (held == nullptr && ! calledOff())
        Logger::getInstance().warn ("DragCache: manifest.json stayed locked by another process; this change waits for a later write");
    return held;
}

//==============================================================================
void DragCache::loadManifest()
{
    const auto manifestLock = lockManifest();
    const std::scoped_lock lock (mutex);

    const auto read = wholefile::read (manifestFile());
    if (read.state == wholefile::Contents::State::unreadable)
    {
        Logger::getInstance().warn ("DragCache: manifest.json could not be read, starting empty");
    }
    else if (read.wasRead())
    {
        for (auto& [key, entry] : parseManifest (cachefiles::textOf (read.bytes)))
            if (getCachedCopy (entry.localFile).existsAsFile())
                entries.emplace (key, std::move (entry));

        Logger::getInstance().info ("DragCache: loaded " + std::to_string (entries.size()) + " cached entries");

        // A manifest of an older version: the copies' stamps are recorded at
        // once, so that an edit from here on is known for one.
        if (fillStampsLocked (entries) > 0 && manifestLock != nullptr)
            if (const auto written = wholefile::replace (manifestFile(), cachefiles::manifestText (entries)); written.failed())
                Logger::getInstance().warn ("DragCache: " + written.getErrorMessage().toStdString() + " manifest.json");
    }

    // Only under the manifest's lock: a copy another process has put in
    // place is recorded before that process lets the lock go.
    if (manifestLock != nullptr)
        removeUnnamedCopiesLocked();
}

int DragCache::fillStampsLocked (DragCacheEntries& read) const
{
    // Entries of older versions carry no stamp: the copy is taken as it is
    // now, as those versions took it.
    int filled = 0;
    for (auto& [key, entry] : read)
    {
        if (! entry.stamp)
        {
            entry.stamp = stampOf (getCachedCopy (entry.localFile));
            ++filled;
        }
    }
    return filled;
}

void DragCache::removeUnnamedCopiesLocked()
{
    // A copy no entry names can never be handed out (its key and ETag were
    // only in the entry), nor would it ever be counted, evicted or cleared:
    // it goes. A hand-over is a link or a copy of its own, so the host keeps
    // its file. Only files right in the folder named as copies are named.
    std::set<std::string> named;
    for (const auto& [key, entry] : entries)
        named.insert (entry.localFile);

    int removed = 0, kept = 0;
    for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = found.getFile().getFileName().toStdString();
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

void DragCache::removePartialCopies()
{
    // A copy that the process's end cut short leaves its partial file, which
    // no entry names and nothing else would ever remove. Only files right in
    // the folder whose names have that form go, nothing below it.
    int removed = 0;
    for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isPartialCopyName (found.getFile().getFileName().toStdString()) && found.getFile().deleteFile())
            ++removed;

    if (removed > 0)
        Logger::getInstance().info ("DragCache: removed " + std::to_string (removed) + " partial copies of interrupted copies");
}

//==============================================================================
bool DragCache::refreshLocked()
{
    const auto read = wholefile::read (manifestFile());
    if (read.state == wholefile::Contents::State::unreadable)
    {
        Logger::getInstance().warn ("DragCache: manifest.json could not be read; this change waits for a later write");
        return false;
    }

    // No manifest there (deleted, or never written), or none in the file (a
    // hand edit): no other process's entries to keep, and this process's
    // view stands; the write puts it back.
    auto now = read.wasRead() ? cachefiles::parseManifest (cachefiles::textOf (read.bytes)) : std::nullopt;
    if (! now)
        return true;

    fillStampsLocked (*now);
    cachefiles::applyChanges (*now, unsaved);
    entries = std::move (*now);
    return true;
}

void DragCache::saveManifestLocked()
{
    if (unsaved.empty())
        return;

    const auto written = wholefile::replace (manifestFile(), cachefiles::manifestText (entries));
    if (written.wasOk())
    {
        unsaved.clear();
        return;
    }

    // The old file stays; this process goes on with its changes, which the
    // next write that succeeds applies.
    Logger::getInstance().warn ("DragCache: " + written.getErrorMessage().toStdString() + " manifest.json; "
                                + std::to_string (unsaved.size()) + " changes wait for a later write");
}

bool DragCache::changeManifest (const StopCheck& stopped, const std::function<void()>& change)
{
    const auto manifestLock = lockManifest();
    const std::scoped_lock lock (mutex);
    if (isStopped (stopped))
        return false;

    const bool fresh = manifestLock != nullptr && refreshLocked();
    change();
    if (fresh)
        saveManifestLocked();
    return true;
}

void DragCache::setEntryLocked (const std::string& key, std::optional<DragCacheEntry> after)
{
    const auto found = entries.find (key);
    std::optional<DragCacheEntry> before;
    if (found != entries.end())
        before = found->second;

    // The first change since the last write keeps what the key was before it.
    unsaved.try_emplace (key, DragCacheChange { std::move (before), {} }).first->second.after = after;

    if (after)
        entries[key] = std::move (*after);
    else if (found != entries.end())
        entries.erase (found);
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

    // Put in place and recorded under the manifest's lock, in one step.
    const auto manifestLock = lockManifestUnless (calledOff);
    const std::scoped_lock lock (mutex);
    if (calledOff())
    {
        partial.deleteFile();   // complete, but a clear or a stop came after its last block
        return;
    }

    const bool fresh = manifestLock != nullptr && refreshLocked();
    recordLocked (key, partial, destination, etag, sizeBytes);
    if (fresh)
        saveManifestLocked();
}

void DragCache::recordLocked (const std::string& key, const juce::File& copied, const juce::File& destination,
                              const std::string& etag, juce::int64 sizeBytes)
{
    // Stored again with another extension: the older copy goes. Should it
    // stay (held open), no entry names it any more and the next load removes it.
    const auto old = entries.find (key);
    if (old != entries.end() && getCachedCopy (old->second.localFile) != destination)
        getCachedCopy (old->second.localFile).deleteFile();

    // One rename on the volume: whoever opens the destination gets the old
    // copy or the new one, never part of one. A hand-over linked to the old
    // copy keeps it.
    if (! copied.replaceFileIn (destination))
    {
        copied.deleteFile();
        Logger::getInstance().warn ("DragCache: failed to copy file to cache: " + destination.getFullPathName().toStdString());
        return;
    }

    setEntryLocked (key, DragCacheEntry { destination.getFileName().toStdString(), etag, sizeBytes, clock(),
                                          stampOf (destination), false });
    Logger::getInstance().info ("DragCache: stored " + key + " (" + std::to_string (sizeBytes) + " bytes, etag=" + etag + ")");
    evictLocked();
}

DragCache::CopyState DragCache::copyStateLocked (const std::string& key) const
{
    const auto found = entries.find (key);
    if (found == entries.end() || found->second.obsolete)
        return CopyState::none;

    const auto copy = getCachedCopy (found->second.localFile);
    if (! copy.existsAsFile())
        return CopyState::gone;

    if (! found->second.stamp || stampOf (copy) != found->second.stamp)
        return CopyState::changed;

    const auto touchedBefore = juce::Time::currentTimeMillis() - touchEveryMs;
    return found->second.stamp->modifiedUs / 1000 < touchedBefore ? CopyState::asStoredLongAgo : CopyState::asStored;
}

juce::File DragCache::useLocked (const std::string& key, bool touch)
{
    auto used = entries.at (key);
    const auto copy = getCachedCopy (used.localFile);
    used.lastAccessTimeMs = clock();

    // A hand-over linked to the copy shares its time, which the drag
    // folder's clean-up reads: it must count from about this drag. The
    // cache records the time it set, so that no process takes it for an
    // edit. The write follows at once (the caller's), before any other
    // process could look.
    if (touch)
    {
        copy.setLastModificationTime (juce::Time::getCurrentTime());
        if (const auto stamp = stampOf (copy))
            used.stamp = stamp;
    }

    setEntryLocked (key, std::move (used));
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
    const auto manifestLock = lockManifest();
    const std::scoped_lock lock (mutex);
    if (isStopped (stopped))
        return {};

    const bool fresh = manifestLock != nullptr && refreshLocked();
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
            setEntryLocked (key, std::nullopt);   // deleted from outside
            break;

        case CopyState::changed:
            // Someone wrote into the copy: a host editing a hand-over in place.
            Logger::getInstance().info ("DragCache: the copy of " + key + " changed since it was stored, dropping it");
            removeCopyLocked (key);
            break;
    }

    if (fresh)
        saveManifestLocked();
    return hit;
}

void DragCache::flushManifest (const StopCheck& stopped)
{
    {
        const std::scoped_lock lock (mutex);
        if (unsaved.empty() || isStopped (stopped))
            return;
    }
    changeManifest (stopped, [] {});
}

std::string DragCache::getCachedEtag (const std::string& key)
{
    const std::scoped_lock lock (mutex);
    const auto it = entries.find (key);
    return it == entries.end() ? std::string() : it->second.etag;
}

bool DragCache::removeCopyLocked (const std::string& key)
{
    const auto found = entries.find (key);
    if (found == entries.end())
        return true;

    // deleteFile() also answers true when there was no such file.
    if (getCachedCopy (found->second.localFile).deleteFile())
    {
        setEntryLocked (key, std::nullopt);
        return true;
    }

    if (! found->second.obsolete)
    {
        auto kept = found->second;
        kept.obsolete = true;
        setEntryLocked (key, std::move (kept));
    }
    return false;
}

void DragCache::invalidate (const std::string& key, const StopCheck& stopped)
{
    changeManifest (stopped, [this, &key]
    {
        if (entries.count (key) == 0)
            return;

        removeCopyLocked (key);
        Logger::getInstance().info ("DragCache: invalidated " + key);
    });
}

void DragCache::evictIfNeeded()
{
    changeManifest ({}, [this] { evictLocked(); });
}

void DragCache::evictLocked()
{
    juce::int64 total = 0;
    for (const auto& [key, entry] : entries)
        total += entry.sizeBytes;

    const auto maxBytes = settings.getMaxBytes();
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
        if (! getCachedCopy (entry.localFile).deleteFile())
            continue;

        total -= entry.sizeBytes;
        setEntryLocked (key, std::nullopt);
        Logger::getInstance().info ("DragCache: evicted " + key + " (" + std::to_string (entry.sizeBytes) + " bytes)");
    }
}

int DragCache::clearLocked (const std::function<bool (const std::string& key)>& covers)
{
    ++clears;   // copies under way stop at their next block and record nothing

    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries)
        if (covers (key))
            keys.push_back (key);

    int kept = 0;
    for (const auto& key : keys)
        if (! removeCopyLocked (key))
            ++kept;
    return kept;
}

void DragCache::clearAll()
{
    changeManifest ({}, [this]
    {
        const auto kept = clearLocked ([] (const std::string&) { return true; });
        Logger::getInstance().info ("DragCache: cleared all entries");
        if (kept > 0)
            Logger::getInstance().warn ("DragCache: " + std::to_string (kept) + " copies could not be deleted; the next clear deletes them");
    });
}

void DragCache::clearUser (const std::string& userId)
{
    const auto prefix = userKeyPrefix (userId);
    changeManifest ({}, [this, &prefix]
    {
        const auto kept = clearLocked ([&prefix] (const std::string& key) { return key.rfind (prefix, 0) == 0; });
        Logger::getInstance().info ("DragCache: cleared the entries of one user");
        if (kept > 0)
            Logger::getInstance().warn ("DragCache: " + std::to_string (kept) + " copies could not be deleted; the next clear deletes them");
    });
}

void DragCache::onLogout()
{
    if (settings.getPersistOnLogout())
    {
        Logger::getInstance().info ("DragCache: kept on logout (persistAcrossLogout=true)");
        return;
    }

    clearAll();
    Logger::getInstance().info ("DragCache: cleared on logout (persistAcrossLogout=false)");
}

//==============================================================================
int DragCache::getEntryCount()
{
    const std::scoped_lock lock (mutex);
    return static_cast<int> (entries.size());
}

juce::int64 DragCache::getTotalBytes()
{
    const std::scoped_lock lock (mutex);
    juce::int64 total = 0;
    for (const auto& [key, entry] : entries)
        total += entry.sizeBytes;
    return total;
}

juce::int64 DragCache::getMaxCacheBytes()
{
    return settings.getMaxBytes();
}

bool DragCache::getPersistOnLogout()
{
    return settings.getPersistOnLogout();
}

void DragCache::setMaxCacheBytes (juce::int64 bytes)
{
    settings.setMaxBytes (bytes);
    evictIfNeeded();
}

void DragCache::setPersistOnLogout (bool persist)
{
    settings.setPersistOnLogout (persist);
}
