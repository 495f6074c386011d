// NativeDragDrop on Linux: the GUI framework carries both directions. Files
// dropped on the editor reach its own file-drop target methods through the
// framework's XDND support, so there is nothing to register; an outgoing drag
// is the framework's external drag of files, offering a copy only.

#include "NativeDragDrop.h"

#include "AliveFlag.h"
#include "Logger.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace
{
bool dragInProgress = false;

std::string windowText (void* window)
{
    return std::to_string (reinterpret_cast<std::uintptr_t> (window));
}

/** The component whose native window this is, or null. */
juce::Component* componentOfWindow (void* window)
{
    if (window == nullptr)
        return nullptr;

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->getNativeHandle() == window)
            return &peer->getComponent();

    return nullptr;
}

/** Starts the framework's drag of path from window; it clears the mark when
    it ends. False when it could not start. */
bool startFrameworkDrag (const std::string& path, void* window)
{
    auto& log = Logger::getInstance();
    log.info ("Async drag: starting drag for: " + path + " (window=" + windowText (window) + ")");

    auto* source = componentOfWindow (window);
    const auto started = source != nullptr
        && juce::DragAndDropContainer::performExternalDragDropOfFiles (
               juce::StringArray (juce::String::fromUTF8 (path.c_str())), false, source,
               [] { dragInProgress = false; });

    if (! started)
        log.info ("Async drag: the drag could not start");
    return started;
}

/** The posted step of a drag: it starts only while its editor lives, and
    one that never started clears the mark, whatever stopped it. */
void runAsyncFileDrag (const std::string& path, void* window, const NativeDragDrop::AliveFlag& editorAlive)
{
    bool started = false;
    try
    {
        ifAlive (editorAlive, [&] { started = startFrameworkDrag (path, window); }) ();
    }
    catch (...)
    {
    }

    if (! started)
        dragInProgress = false;
}
} // namespace

void NativeDragDrop::installDropTarget (void*, FilesDropped, DragNotice, DragNotice, DropGate)
{
    // The callbacks go out of scope here: the framework delivers file drops
    // to the editor's own FileDragAndDropTarget methods.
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
        if (! juce::MessageManager::callAsync ([utf8Path, window, editorAlive = std::move (editorAlive)]
                                               { runAsyncFileDrag (utf8Path, window, editorAlive); }))
            dragInProgress = false;
    }
    catch (...)
    {
        dragInProgress = false;
    }
}

void NativeDragDrop::stopWindowMonitor (const AliveFlag&)
{
    // No window monitor on Linux: the framework's drag hides no host window.
}

void NativeDragDrop::shutdown()
{
}
