#pragma once

#include <juce_core/juce_core.h>

namespace filemanager
{
/** Ages out the copies that drags out of the editor left in the temporary
    drag folder ("quelby_drag" in the temporary folder), once per page built.

    Only the plug-in's own files go: regular files lying directly in the drag
    folder or directly in one of its per-drag folders ("drag-" and sixteen
    lower-case hex digits), whose names are names the drag-out writes (one
    path segment, no "..", no backslash, no control character). Links and
    junctions are never followed or deleted, whether they are the drag folder
    itself or lie in it or in a per-drag folder; an entry whose times cannot be
    read is left alone; no other subfolder is ever searched. A per-drag folder
    goes once the run has aged out its last file; it and any other subfolder
    go when they have stood empty since before the cut-off. A newer empty
    folder stays: it may be the folder of a drag whose fetch (of this or
    another instance) has yet to write its file. */
struct TempDragCleanup
{
    struct Result
    {
        int deleted = 0;   // files actually deleted
        int kept = 0;      // own files younger than the cut-off
        int skipped = 0;   // entries that are not the plug-in's or could not be read
        int foldersRemoved = 0;
    };

    /** The drag folder under a temporary root. */
    static juce::File dragFolderIn (const juce::File& tempRoot);

    /** Whether a name is one the drag-out may have written. */
    static bool isOwnFileName (const juce::String& name);

    /** Whether a folder name is one the drag-out gives a drag's own folder. */
    static bool isPerDragFolderName (const juce::String& name);

    /** Deletes the own files last modified before now − days and the
        subfolders left or found empty as above; logs the one summary line
        when any own file was seen. */
    static Result run (const juce::File& dragFolder, int days, juce::int64 nowMs);
};
} // namespace filemanager
