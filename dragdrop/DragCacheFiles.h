#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>

/** A cached copy's size and last write (microseconds since 1970) as the
    drag cache last left them. */
struct DragCacheCopyStamp
{
    juce::int64 bytes = 0;
    juce::int64 modifiedUs = 0;

    bool operator== (const DragCacheCopyStamp& o) const noexcept { return bytes == o.bytes && modifiedUs == o.modifiedUs; }
    bool operator!= (const DragCacheCopyStamp& o) const noexcept { return ! (*this == o); }
};

/** One cached copy: the file name inside the cache folder and what it holds. */
struct DragCacheEntry
{
    std::string localFile;
    std::string etag;
    juce::int64 sizeBytes = 0;
    juce::int64 lastAccessTimeMs = 0;

    /** The copy as the cache wrote it or last set its time. A copy found
        otherwise was written by someone else (a host editing, in place, a
        file a drag handed it: a hard link to the copy) and is never handed
        out again. Manifests of older versions have none: the load takes the
        copy as it finds it and records that at once. */
    std::optional<DragCacheCopyStamp> stamp;

    /** The copy could not be deleted (a host holds a hand-over of it open):
        the entry stays, counted, so that a later clear deletes it, and is
        never a hit. */
    bool obsolete = false;

    /** The same copy with the same content: everything but the access time. */
    bool isSameCopy (const DragCacheEntry& o) const
    {
        return localFile == o.localFile && etag == o.etag && sizeBytes == o.sizeBytes && stamp == o.stamp
            && obsolete == o.obsolete;
    }
};

using DragCacheEntries = std::map<std::string, DragCacheEntry>;

/** A change of one key that this process made and manifest.json may not
    hold yet: the entry as it was before (none: no entry) and after. */
struct DragCacheChange
{
    std::optional<DragCacheEntry> before, after;
};

/** The drag cache's two files as text: manifest.json and settings.txt.
    Pure functions, any thread. */
namespace dragdrop::cachefiles
{
/** A file's bytes as text, as juce::File::loadFileAsString reads them: a
    byte-order mark chooses the encoding, else UTF-8. */
juce::String textOf (const std::string& bytes);

/** The usable entries of a manifest.json text, before the files are looked
    at: those whose file name is the one the cache gives their key. Nothing
    when the text is no manifest at all (no object with an "entries" object). */
std::optional<DragCacheEntries> parseManifest (const juce::String& text);

/** manifest.json for entries: "version" 1, then "entries" in the keys' byte
    order, CR LF line ends, UTF-8. */
std::string manifestText (const DragCacheEntries& entries);

/** Applies this process's unsaved changes to entries as manifest.json holds
    them now. A change applies only where the key's entry is still the one
    it started from (its access time aside): where another process has
    changed the key since, that later change stands and this one is dropped
    from changes. An access time never goes back. */
void applyChanges (DragCacheEntries& entries, std::map<std::string, DragCacheChange>& changes);

/** The settings a settings.txt text gives, starting from the values passed in. */
void parseSettings (const juce::String& text, juce::int64& maxBytes, bool& persistOnLogout);

/** settings.txt for these values: two CR LF lines. */
std::string settingsText (juce::int64 maxBytes, bool persistOnLogout);
} // namespace dragdrop::cachefiles
