// The editor and the native drop target on its window: registering it when
// the editor joins the host's window, and the three callbacks it is given.
// Dropped files take the editor's own file-drop path (filesDropped); the
// drag over the window moves the Files page's drop highlight.

#include "LoginDialogJUCE.h"

#include "FileManagerView.h"
#include "Logger.h"
#include "NativeDragDrop.h"

#include <cstdint>

namespace
{
std::string windowNumber (void* window)
{
    return std::to_string (reinterpret_cast<std::uintptr_t> (window));
}
} // namespace

void LoginDialogJUCE::installNativeDropTarget()
{
    auto* peer = getPeer();
    auto* window = peer != nullptr ? peer->getNativeHandle() : nullptr;
    if (window == nullptr)
        return;

    Logger::getInstance().info ("Windows drag-drop: registering hwnd=" + windowNumber (window)
                                + ", parent=" + windowNumber (parentHwnd));

    // The registration ends with the window, which goes before the editor;
    // the flag guards a call that would come later all the same.
    NativeDragDrop::installDropTarget (
        window,
        [this, alive = aliveFlag] (const std::vector<std::string>& paths) { if (alive->load()) onNativeFilesDropped (paths); },
        [this, alive = aliveFlag] { if (alive->load()) onNativeDragOver(); },
        [this, alive = aliveFlag] { if (alive->load()) onNativeDragExit(); },
        [this, alive = aliveFlag] { return alive->load() && isLoggedIn; });
}

void LoginDialogJUCE::onNativeFilesDropped (const std::vector<std::string>& paths)
{
    juce::StringArray files;
    for (const auto& path : paths)
        files.add (juce::String::fromUTF8 (path.c_str()));

    filesDropped (files, 0, 0);
}

void LoginDialogJUCE::onNativeDragOver()
{
    // The page reads the mouse position itself.
    if (fileManagerView != nullptr)
        fileManagerView->updateDropHighlight();
}

void LoginDialogJUCE::onNativeDragExit()
{
    if (fileManagerView != nullptr)
        fileManagerView->clearDropHighlight();
}

void LoginDialogJUCE::stopNativeDragMonitor()
{
    NativeDragDrop::stopWindowMonitor (aliveFlag);
}
