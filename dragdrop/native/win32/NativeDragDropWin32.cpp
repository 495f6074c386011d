// NativeDragDrop on Windows: the wrapping OLE drop target and the outgoing
// OLE drag of one file with its window monitor.

#include "NativeDragDrop.h"

#include "AliveFlag.h"
#include "ComRef.h"
#include "DropFilesBlock.h"
#include "DropTargetInstall.h"
#include "HwndRestoreHelper.h"
#include "Logger.h"
#include "OleFileDrop.h"
#include "SimpleDropSource.h"
#include "SimpleFileDataObject.h"

#include <juce_events/juce_events.h>

#include <cstdio>


namespace
{
/** The monitor of the last outgoing drag. Deleted by the editor that owns it
    at its teardown, by the next drag, or by NativeDragDrop::shutdown at the
    module's exit. One still here when the module's statics go (the exit
    entry point never ran) is let go rather than deleted: the GUI framework
    it would unregister from is gone by then. */
struct WindowMonitorSlot
{
    std::unique_ptr<dragdrop::win32::HwndRestoreHelper> monitor;
    ~WindowMonitorSlot() { (void) monitor.release(); }
};

bool dragInProgress = false;
WindowMonitorSlot activeHwndRestoreHelper;

/** What the posted step of an outgoing drag carries. */
struct PostedFileDrag
{
    std::string path;
    HWND window;
    HWND parent;
    NativeDragDrop::AliveFlag editorAlive;
};

void performMainThreadFileDrag (const std::string& path)
{
    auto& log = Logger::getInstance();
    const auto block = dragdrop::dropfiles::build ({ path });

    if (block.empty())
    {
        log.error ("performMainThreadFileDrag: UTF-8 to wide conversion failed");
        return;
    }

    using namespace dragdrop::win32;
    auto data = ComRef<SimpleFileDataObject>::adopt (SimpleFileDataObject::create (block));
    auto source = ComRef<SimpleDropSource>::adopt (SimpleDropSource::create());
    if (! data || ! source)
    {
        log.error ("performMainThreadFileDrag: out of memory");
        return;
    }

    log.info ("performMainThreadFileDrag: calling DoDragDrop on main thread for: " + path);

    // The host's UI thread normally has OLE already; this only counts up.
    const auto ole = OleInitialize (nullptr);
    DWORD effect = 0;
    // Copy only: the local file is the editor's own copy of a stored file,
    // and a target that moved it would take it from under the drag cache.
    const auto result = DoDragDrop (data.get(), source.get(), DROPEFFECT_COPY, &effect);
    if (SUCCEEDED (ole))
        OleUninitialize();

    char text[96];
    std::snprintf (text, sizeof (text), "hr=0x%08lX, effect=%lu", static_cast<unsigned long> (result),
                   static_cast<unsigned long> (effect));
    log.info (std::string ("performMainThreadFileDrag: DoDragDrop returned ") + text);
}

/** The modal drag of an editor that lives, then the monitor of the host's
    windows. */
void dragThenWatch (const PostedFileDrag& step)
{
    auto& log = Logger::getInstance();
    log.info ("Async DoDragDrop: starting main-thread drag for: " + step.path + " (hwnd=" + dragdrop::win32::windowText (step.window)
              + " parent=" + dragdrop::win32::windowText (step.parent) + ")");
    performMainThreadFileDrag (step.path);
    dragInProgress = false;

    // Not ifAlive: the modal drag ran the message loop, and an editor gone meanwhile is logged.
    if (! step.editorAlive->load())
    {
        log.info ("Async DoDragDrop: component destroyed during drag \xe2\x80\x94 skipping HWND restore");
        return;
    }

    const auto grandparent = step.parent != nullptr ? GetParent (step.parent) : nullptr;
    log.info ("Async DoDragDrop: starting HWND visibility monitor (16ms x 312 \xe2\x89\x88 5s)");
    auto monitor = std::make_unique<dragdrop::win32::HwndRestoreHelper> (step.parent, grandparent, step.editorAlive);
    monitor->startTimer (dragdrop::win32::HwndRestoreHelper::tickMs);
    activeHwndRestoreHelper.monitor = std::move (monitor);
}

/** The posted step of a drag: it runs only while its editor lives, and the
    mark is cleared whatever stopped it. */
void runAsyncFileDrag (const PostedFileDrag& step)
{
    try
    {
        ifAlive (step.editorAlive, [&step] { dragThenWatch (step); }) ();
    }
    catch (...)
    {
    }
    dragInProgress = false;
}
} // namespace

void NativeDragDrop::installDropTarget (void* window, FilesDropped onFilesDropped, DragNotice onDragOver,
                                        DragNotice onDragExit, DropGate acceptsDrops)
{
    try
    {
        if (window == nullptr)
            return;

        dragdrop::win32::QuelbyDropTarget::Callbacks callbacks { std::move (onFilesDropped), std::move (onDragOver),
                                                std::move (onDragExit), {} };
        // Never take files while the editor's own file is on its way out:
        // the drag would land back in the editor and upload it again.
        callbacks.takingDrops = [gate = std::move (acceptsDrops)]
        {
            return ! dragInProgress && gate && gate();
        };

        dragdrop::win32::installWrappingDropTarget (static_cast<HWND> (window), std::move (callbacks));
    }
    catch (...)
    {
    }
}

bool NativeDragDrop::isDragInProgress()
{
    return dragInProgress;
}

void NativeDragDrop::startAsyncFileDrag (const std::string& utf8Path, void* window, AliveFlag editorAlive)
{
    try
    {
        dragInProgress = true;
        const auto hwnd = static_cast<HWND> (window);
        PostedFileDrag step { utf8Path, hwnd, hwnd != nullptr ? GetParent (hwnd) : nullptr, std::move (editorAlive) };

        if (! juce::MessageManager::callAsync ([step = std::move (step)] { runAsyncFileDrag (step); }))
            dragInProgress = false;
    }
    catch (...)
    {
        dragInProgress = false;
    }
}

void NativeDragDrop::stopWindowMonitor (const AliveFlag& editorAlive)
{
    if (activeHwndRestoreHelper.monitor != nullptr && activeHwndRestoreHelper.monitor->belongsTo (editorAlive))
        activeHwndRestoreHelper.monitor.reset();
}

void NativeDragDrop::shutdown()
{
    activeHwndRestoreHelper.monitor.reset();
}
