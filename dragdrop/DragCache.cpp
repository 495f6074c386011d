#include "DragCache.h"

#include "AppDataDirectory.h"
#include "JsonFields.h"
#include "Logger.h"
#include "StoppableCopy.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace
{
constexpr const char* settingsFileName = "settings.txt";
constexpr const char* manifestFileName = "manifest.json";
constexpr size_t hashDigits = 16;
constexpr size_t maxExtensionLength = 32;
constexpr const char* partialSuffix = ".partial";
constexpr size_t copyIdDigits = 32;   // juce::Uuid::toString()

/** Letters, digits and - . _ ~ stay; every other byte becomes %XX. */
std::string percentEscape (const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const auto c : text)
    {
        const auto b = static_cast<unsigned char> (c);
        if (std::isalnum (b) != 0 || b == '-' || b == '.' || b == '_' || b == '~')
            out += static_cast<char> (b);
        else
            out += { '%', hex[b >> 4], hex[b & 15] };
    }
    return out;
}

/** A dot followed by a short run of characters that are neither separators,
    ':' nor control characters; or nothing at all. */
bool isPlainExtension (const std::string& extension)
{
    if (extension.empty())
        return true;

    if (extension.front() != '.' || extension.size() > maxExtensionLength)
        return false;

    return std::none_of (extension.begin() + 1, extension.end(), [] (char c)
    {
        const auto b = static_cast<unsigned char> (c);
        return b < 0x20 || b == 0x7f || c == '/' || c == '\\' || c == ':' || c == '.';
    });
}

/** A whole number of a manifest: integers as they are, finite doubles in the
    64-bit range truncated, anything else 0. */
juce::int64 readInteger (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<juce::int64> (value);

    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);
        if (std::isfinite (d) && d > -9.2e18 && d < 9.2e18)
            return static_cast<juce::int64> (d);
    }
    return 0;
}

/** Lower-case hex digits only, at least one. */
bool isLowerHex (const std::string& text)
{
    return ! text.empty() && std::all_of (text.begin(), text.end(), [] (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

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
    return destination.getSiblingFile ("." + destination.getFileName() + "." + juce::Uuid().toString() + partialSuffix);
}

/** The leading decimal integer of text (optional sign, then digits up to the
    first other character; 0 when there are none), held within 32 bits. */
juce::int64 leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());

    return negative ? -value : value;
}
} // namespace

DragCache& DragCache::getInstance()
{
    static DragCache instance { getAppDataDirectory().getChildFile ("cache") };
    return instance;
}

DragCache::DragCache (const juce::File& cacheFolder, Clock c)
    : folder (cacheFolder),
      clock (c ? std::move (c) : Clock ([] { return juce::Time::currentTimeMillis(); }))
{
    loadSettings();
    loadManifest();
    removePartialCopies();
}

std::string DragCache::makeKey (const std::string& userId, const std::string& scope,
                                const std::string& projectId, const std::string& blobPath)
{
    // The three escaped parts hold no '/', so the blob path that follows them
    // can never be mistaken for one of them.
    return "user:" + percentEscape (userId) + "/scope:" + percentEscape (scope)
         + "/project:" + percentEscape (projectId) + "/" + blobPath;
}

std::string DragCache::makeCacheFileName (const std::string& key, const std::string& extension)
{
    std::uint64_t a = 0xcbf29ce484222325ULL;
    std::uint64_t b = 0x100000001b3ULL;
    for (const auto c : key)
    {
        const auto byte = static_cast<unsigned char> (c);
        a = (a ^ byte) * 0x100000001b3ULL;
        b = (b ^ byte) * 0xcbf29ce484222325ULL;
    }

    char digits[hashDigits + 1] {};
    std::snprintf (digits, sizeof (digits), "%08x%08x",
                   static_cast<unsigned int> (a & 0xffffffffu),
                   static_cast<unsigned int> (b & 0xffffffffu));
    return std::string (digits) + extension;
}

bool DragCache::isOwnFileName (const std::string& key, const std::string& localFile)
{
    if (localFile.size() < hashDigits)
        return false;

    const auto extension = localFile.substr (hashDigits);
    return isPlainExtension (extension) && localFile == makeCacheFileName (key, extension);
}

bool DragCache::isPartialCopyName (const std::string& fileName)
{
    // "." + hash digits + plain extension + "." + copy id + ".partial"
    const std::string suffix = partialSuffix;
    if (fileName.size() < 1 + hashDigits + 1 + copyIdDigits + suffix.size() || fileName.front() != '.'
        || fileName.compare (fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;

    const auto copyIdStart = fileName.size() - suffix.size() - copyIdDigits;
    if (fileName[copyIdStart - 1] != '.' || ! isLowerHex (fileName.substr (copyIdStart, copyIdDigits)))
        return false;

    const auto cachedName = fileName.substr (1, copyIdStart - 2);
    return isLowerHex (cachedName.substr (0, hashDigits)) && isPlainExtension (cachedName.substr (hashDigits));
}

juce::File DragCache::getCachedCopy (const std::string& localFile) const
{
    return folder.getChildFile (juce::String::fromUTF8 (localFile.c_str()));
}

//==============================================================================
void DragCache::parseSettings (const juce::String& text, juce::int64& maxBytesOut, bool& persistOut)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("maxCacheMB:"))
        {
            const auto megabytes = leadingInteger (line.fromFirstOccurrenceOf (":", false, false).trim());
            if (megabytes > 0)
                maxBytesOut = megabytes << 20;
        }
        else if (line.startsWith ("persistOnLogout:"))
        {
            persistOut = line.fromFirstOccurrenceOf (":", false, false).trim() == "true";
        }
    }
}

std::map<std::string, DragCacheEntry> DragCache::parseManifest (const juce::String& text)
{
    std::map<std::string, DragCacheEntry> result;

    // JUCE's reader overflows on over-long numbers and recurses per level of
    // nesting: a hand-edited file goes through the guarded reader.
    const auto root = backend::json::parse (text);
    auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return result;

    const auto entriesValue = rootObject->getProperty ("entries");
    auto* entriesObject = entriesValue.getDynamicObject();
    if (entriesObject == nullptr)
        return result;

    for (const auto& member : entriesObject->getProperties())
    {
        auto* item = member.value.getDynamicObject();
        if (item == nullptr)
            continue;

        DragCacheEntry entry;
        entry.localFile = item->getProperty ("localFile").toString().toStdString();
        entry.etag = item->getProperty ("etag").toString().toStdString();
        entry.sizeBytes = readInteger (item->getProperty ("sizeBytes"));
        entry.lastAccessTimeMs = readInteger (item->getProperty ("lastAccessTimeMs"));

        auto key = member.name.toString().toStdString();
        if (entry.sizeBytes >= 0 && isOwnFileName (key, entry.localFile))
            result[std::move (key)] = std::move (entry);
    }
    return result;
}

void DragCache::loadSettings()
{
    const auto file = folder.getChildFile (settingsFileName);
    if (file.existsAsFile())
        parseSettings (file.loadFileAsString(), maxBytes, persistOnLogout);
}

void DragCache::loadManifest()
{
    const auto file = folder.getChildFile (manifestFileName);
    if (! file.existsAsFile())
        return;

    for (auto& [key, entry] : parseManifest (file.loadFileAsString()))
        if (getCachedCopy (entry.localFile).existsAsFile())
            entries.emplace (key, std::move (entry));

    Logger::getInstance().info ("DragCache: loaded " + std::to_string (entries.size()) + " cached entries");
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

void DragCache::saveSettings()
{
    const auto megabytes = static_cast<int> (std::clamp<juce::int64> (maxBytes / 1048576,
                                                                      std::numeric_limits<int>::min(),
                                                                      std::numeric_limits<int>::max()));
    const juce::String text = "maxCacheMB:" + juce::String (megabytes) + "\r\n"
                            + "persistOnLogout:" + (persistOnLogout ? "true" : "false") + "\r\n";

    folder.createDirectory();
    folder.getChildFile (settingsFileName).replaceWithText (text, false, false, "\r\n");
}

void DragCache::saveManifest()
{
    auto entriesObject = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, entry] : entries)
    {
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty ("localFile", juce::String::fromUTF8 (entry.localFile.c_str()));
        item->setProperty ("etag", juce::String::fromUTF8 (entry.etag.c_str()));
        item->setProperty ("sizeBytes", entry.sizeBytes);
        item->setProperty ("lastAccessTimeMs", entry.lastAccessTimeMs);
        entriesObject->setProperty (juce::Identifier (juce::String::fromUTF8 (key.c_str())), item.release());
    }

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("version", 1);
    root->setProperty ("entries", entriesObject.release());

    folder.createDirectory();
    folder.getChildFile (manifestFileName)
        .replaceWithText (juce::JSON::toString (juce::var (root.release())), false, false, "\r\n");
    manifestStale = false;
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
        if (! isPlainExtension (extension))
            extension.clear();

        destination = folder.getChildFile (juce::String::fromUTF8 (makeCacheFileName (key, extension).c_str()));
        partial = partialCopyOf (destination);
        clearsBefore = clears.load();
    }

    // Without the lock: a file of gigabytes takes seconds to copy, and
    // logout, clear, eviction and the Options page (on the message thread)
    // must not wait for it. A clear or a stop meanwhile ends it within a block.
    const auto calledOff = [this, clearsBefore, &stopped] { return clears.load() != clearsBefore || isStopped (stopped); };
    const bool copied = dragdrop::copyFileUnlessStopped (file, partial, calledOff);

    const std::scoped_lock lock (mutex);
    if (calledOff())
    {
        partial.deleteFile();   // complete, but a clear or a stop came after its last block
        return;
    }
    if (! copied)
    {
        Logger::getInstance().warn ("DragCache: failed to copy file to cache: " + destination.getFullPathName().toStdString());
        return;
    }
    recordLocked (key, partial, destination, etag, sizeBytes);
}

void DragCache::recordLocked (const std::string& key, const juce::File& copied, const juce::File& destination,
                              const std::string& etag, juce::int64 sizeBytes)
{
    // Stored again with another extension: the older copy goes.
    const auto old = entries.find (key);
    if (old != entries.end() && getCachedCopy (old->second.localFile) != destination)
        getCachedCopy (old->second.localFile).deleteFile();

    // One rename on the volume: whoever opens the destination gets the old
    // copy or the new one, never part of one.
    if (! copied.replaceFileIn (destination))
    {
        copied.deleteFile();
        Logger::getInstance().warn ("DragCache: failed to copy file to cache: " + destination.getFullPathName().toStdString());
        return;
    }

    entries[key] = DragCacheEntry { destination.getFileName().toStdString(), etag, sizeBytes, clock() };
    Logger::getInstance().info ("DragCache: stored " + key + " (" + std::to_string (sizeBytes) + " bytes, etag=" + etag + ")");
    saveManifest();

    juce::int64 total = 0;
    for (const auto& [k, entry] : entries)
        total += entry.sizeBytes;

    if (total > maxBytes)
    {
        evictLocked (total);
        saveManifest();
    }
}

juce::File DragCache::getCachedFile (const std::string& key, const StopCheck& stopped)
{
    const std::scoped_lock lock (mutex);
    if (isStopped (stopped))
        return {};

    const auto it = entries.find (key);
    if (it == entries.end())
        return {};

    const auto copy = getCachedCopy (it->second.localFile);
    if (! copy.existsAsFile())
    {
        entries.erase (it);
        saveManifest();
        return {};
    }

    it->second.lastAccessTimeMs = clock();
    manifestStale = true;
    return copy;
}

void DragCache::flushManifest (const StopCheck& stopped)
{
    const std::scoped_lock lock (mutex);
    if (manifestStale && ! isStopped (stopped))
        saveManifest();
}

std::string DragCache::getCachedEtag (const std::string& key)
{
    const std::scoped_lock lock (mutex);
    const auto it = entries.find (key);
    return it == entries.end() ? std::string() : it->second.etag;
}

void DragCache::invalidate (const std::string& key, const StopCheck& stopped)
{
    const std::scoped_lock lock (mutex);
    if (isStopped (stopped))
        return;

    const auto it = entries.find (key);
    if (it == entries.end())
        return;

    getCachedCopy (it->second.localFile).deleteFile();
    entries.erase (it);
    saveManifest();
    Logger::getInstance().info ("DragCache: invalidated " + key);
}

void DragCache::evictIfNeeded()
{
    const std::scoped_lock lock (mutex);

    juce::int64 total = 0;
    for (const auto& [key, entry] : entries)
        total += entry.sizeBytes;

    if (total <= maxBytes)
        return;

    evictLocked (total);
    saveManifest();
}

void DragCache::evictLocked (juce::int64 total)
{
    std::vector<std::pair<std::string, DragCacheEntry>> oldestFirst (entries.begin(), entries.end());
    std::sort (oldestFirst.begin(), oldestFirst.end(), [] (const auto& a, const auto& b)
    {
        return a.second.lastAccessTimeMs < b.second.lastAccessTimeMs;
    });

    for (const auto& [key, entry] : oldestFirst)
    {
        if (total <= maxBytes)
            break;

        // deleteFile() also answers true when there was no such file.
        if (! getCachedCopy (entry.localFile).deleteFile())
            continue;

        total -= entry.sizeBytes;
        entries.erase (key);
        Logger::getInstance().info ("DragCache: evicted " + key + " (" + std::to_string (entry.sizeBytes) + " bytes)");
    }
}

void DragCache::clearAll()
{
    const std::scoped_lock lock (mutex);
    ++clears;   // copies under way stop at their next block and record nothing

    for (const auto& [key, entry] : entries)
        getCachedCopy (entry.localFile).deleteFile();

    entries.clear();
    saveManifest();
    Logger::getInstance().info ("DragCache: cleared all entries");
}

void DragCache::clearUser (const std::string& userId)
{
    // makeKey's first part, with the separator that ends it.
    const auto prefix = "user:" + percentEscape (userId) + "/";

    const std::scoped_lock lock (mutex);
    size_t removed = 0;
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->first.compare (0, prefix.size(), prefix) != 0)
        {
            ++it;
            continue;
        }

        getCachedCopy (it->second.localFile).deleteFile();
        it = entries.erase (it);
        ++removed;
    }

    if (removed == 0)
        return;

    saveManifest();
    Logger::getInstance().info ("DragCache: cleared " + std::to_string (removed) + " entries of one user");
}

void DragCache::onLogout()
{
    bool keep = false;
    {
        const std::scoped_lock lock (mutex);
        keep = persistOnLogout;
    }

    if (keep)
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
    const std::scoped_lock lock (mutex);
    return maxBytes;
}

void DragCache::setMaxCacheBytes (juce::int64 bytes)
{
    {
        const std::scoped_lock lock (mutex);
        maxBytes = bytes;
        saveSettings();
    }
    evictIfNeeded();
}

bool DragCache::getPersistOnLogout()
{
    const std::scoped_lock lock (mutex);
    return persistOnLogout;
}

void DragCache::setPersistOnLogout (bool persist)
{
    const std::scoped_lock lock (mutex);
    persistOnLogout = persist;
    saveSettings();
}
