#pragma once

#include "DragCacheFiles.h"

#include <juce_core/juce_core.h>

/** What a load removes from the cache folder that nothing else ever would:
    cached copies no entry names, and the partial files of copies that never
    completed. Only files right in the folder whose names have one of those
    two forms (dragdrop::cachenames) go; nothing else a user put there.

    Run only under the manifest's lock, once manifest.json was read (or found
    missing): another process puts its new copies in place and records them
    under that lock, so none of them is taken for an unnamed one, and a
    manifest that could not be read names nothing, so it decides nothing.
    Any thread. */
class DragCacheSweeps
{
public:
    explicit DragCacheSweeps (juce::File cacheFolder);

    /** Removes the copies no entry of entries names: their key and ETag were
        only in an entry, so they could never be handed out, counted, evicted
        or cleared. A hand-over is a link or a copy of its own: the host
        keeps its file. */
    void removeUnnamedCopies (const DragCacheEntries& entries) const;

    /** Removes the partial files not written to for staleAfterMs before
        nowMs (the wall clock, milliseconds since 1970): a copy under way in
        another process writes to its own all the time. A file whose time
        cannot be read is taken for one being written. */
    void removeStalePartialCopies (juce::int64 nowMs) const;

    /** A partial file not written to for this long belongs to a copy that
        ended without completing, as a download's partial file does. */
    static constexpr juce::int64 staleAfterMs = 60 * 60 * 1000;

private:
    const juce::File folder;
};
