#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The editor's drag and drop with the host's windowing system, both ways.

    Windows: installDropTarget replaces the GUI framework's OLE drop target on
    the editor's window with a wrapper that takes file drags (CF_HDROP) itself
    and passes every other drag to the framework's target; an outgoing drag is
    a modal OLE drag of one file, after which a window monitor shows the
    host's windows around the editor again if the host hid them.

    Linux: the GUI framework carries both directions (its file-drop target
    path on the editor, and its external drag of files); installDropTarget
    keeps nothing.

    Message thread only. Nothing here throws. */
class NativeDragDrop
{
public:
    using FilesDropped = std::function<void (const std::vector<std::string>& utf8Paths)>;
    using DragNotice   = std::function<void()>;
    /** True while the editor takes dropped files (its Files page's drop gate is open). */
    using DropGate     = std::function<bool()>;
    using AliveFlag    = std::shared_ptr<std::atomic<bool>>;

    /** Takes file drags on the editor's native window (an HWND on Windows).
        A file drag is answered with the copy effect only while acceptsDrops
        says yes, no outgoing drag of the editor is under way and the source
        allows a copy; otherwise it is refused and nothing is called.
        onDragOver runs on each move of an accepted file drag, onDragExit when
        it leaves, onFilesDropped with the UTF-8 paths on a drop. Any of them
        may be empty. A null window keeps nothing. When the new registration
        fails, the window's earlier drop target is registered again. The
        registration ends with the window. */
    static void installDropTarget (void* window, FilesDropped onFilesDropped, DragNotice onDragOver,
                                   DragNotice onDragExit, DropGate acceptsDrops);

    /** True from startAsyncFileDrag until its drag has ended. */
    static bool isDragInProgress();

    /** Starts an outgoing drag of one local file (UTF-8 full path) from the
        editor's window, offering only a copy. Returns at once: the drag runs
        from a posted message, and only while editorAlive is still true. */
    static void startAsyncFileDrag (const std::string& utf8Path, void* window, AliveFlag editorAlive);

    /** Stops and deletes the window monitor of the editor whose flag this is:
        the editor calls it when it is destroyed. */
    static void stopWindowMonitor (const AliveFlag& editorAlive);

    /** Stops and deletes whatever is left (the window monitor). The module's
        exit calls it before the GUI framework shuts down. */
    static void shutdown();

    NativeDragDrop() = delete;
};
