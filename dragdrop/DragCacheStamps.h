#pragma once

#include "DragCacheFiles.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** The cached copies on the disk against what their entries recorded of
    them: a copy's size and last write as the cache left them (its stamp),
    whether a copy is still that one, and the time a hit gives an old copy.

    A hit hands the host a hard link to the copy, so a host editing the file
    it was handed writes into the copy: a copy whose stamp changed is someone
    else's and is never handed out again. The cache's own change of a copy's
    time is recorded as its new stamp, so that no process takes it for an
    edit.

    Pure file operations on one folder, no lock of its own; any thread. */
class DragCacheStamps
{
public:
    explicit DragCacheStamps (juce::File cacheFolder);

    /** The cached copy an entry names; its name was checked when the entry was made. */
    juce::File copyOf (const std::string& localFile) const;

    /** copy's stamp read from the file itself; nothing without a file. */
    static std::optional<DragCacheCopyStamp> stampOf (const juce::File& copy);

    /** Gives every entry without a stamp (manifests of older versions
        recorded none) the stamp of its copy as it is now, as those versions
        took the copy. How many had none. */
    int fillMissing (DragCacheEntries& entries) const;

    enum class CopyState
    {
        none,             ///< obsolete: its copy could not be deleted, and it is never a hit
        gone,             ///< no copy there (deleted from outside, or a folder in its place)
        changed,          ///< written by someone else since the cache left it
        asStored,         ///< as the cache left it
        asStoredLongAgo   ///< as the cache left it, last written more than touchEveryMs before now
    };

    /** How entry's copy is now; nowMs: the wall clock, in milliseconds since 1970. */
    CopyState stateOf (const DragCacheEntry& entry, juce::int64 nowMs) const;

    /** Sets copy's modification time to now (the hand-over linked to it
        shares it, and the drag folder's clean-up ages hand-overs by it); the
        stamp it then has, or nothing when it could not be read. */
    static std::optional<DragCacheCopyStamp> touch (const juce::File& copy);

    /** A hit sets the time of a copy last written longer ago than this. */
    static constexpr juce::int64 touchEveryMs = 10 * 60 * 1000;

private:
    const juce::File folder;
};
