#pragma once

#include <SignedInUser.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DragCache;

namespace filemanager
{
/** What the Files page reads of its surroundings, so that tests can give
    their own: the wall clock, the temporary and application-data folders, the
    row height, the clean-up settings of the temporary drag folder, the drag
    cache and the editor's session. */
struct PageEnvironment
{
    /** Milliseconds since 1970. */
    std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); };

    /** The system's temporary folder; the drag folder is its child "quelby_drag". */
    juce::File tempRoot = juce::File::getSpecialLocation (juce::File::tempDirectory);

    /** Where folder_prefs.txt lives (the child "quillmere" of the user's
        application-data directory). */
    juce::File appDataRoot;

    /** The session's record of a sign-in, which the Logout button deletes
        when it exists; the session names it. A default File: none. */
    juce::File loginStateFile;

    /** The row height of the settings, read on every layout. */
    std::function<int()> rowHeight = [] { return 21; };

    /** The mouse position on the screen, which picks the row a drop targets. */
    std::function<juce::Point<int>()> mousePosition = [] { return juce::Desktop::getMousePosition(); };

    bool autoCleanupEnabled = true;
    int autoCleanupDays = 7;

    /** The drag cache the page trims to its limit when it is built; null
        stands for the process's one (DragCache::getInstance). */
    DragCache* dragCache = nullptr;

    /** The user the editor's session has signed in, null while it is not
        signed in (signing in, connecting, held by a gate, signed out): the
        page takes drops only while it works for that user
        (dragdrop::DropGate). Empty: the page has no session, and takes drops
        for its own user while signed in. */
    std::function<backend::UserRef()> sessionUser;

    /** Where a new QuickShare link is copied; empty stands for the system
        clipboard (tests pass their own). */
    std::function<void (const juce::String&)> clipboard;

    /** The process's defaults. */
    static PageEnvironment standard();
};
} // namespace filemanager
