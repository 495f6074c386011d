// Replacing the window's drop target with the wrapping one.

#include "DropTargetInstall.h"

#include "ComRef.h"
#include "Logger.h"
#include "OleFileDrop.h"

#include <cstdio>

namespace dragdrop::win32
{
namespace
{
// Prints the result as eight upper-case hex digits; sixteen chars hold them and the terminator
// with room to spare, so E_OUTOFMEMORY reads 8007000E.
std::string hresultText (HRESULT result)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%08lX", static_cast<unsigned long> (result));
    return text;
}
} // namespace

// OLE keeps the target under this window property; no AddRef is made here, so a caller that
// revokes must first take its own reference.
IDropTarget* registeredDropTarget (HWND window) noexcept
{
    return static_cast<IDropTarget*> (GetPropW (window, L"OleDropTargetInterface"));
}

bool installWrappingDropTarget (HWND window, QuelbyDropTarget::Callbacks callbacks, RegisterDropTarget registerTarget)
{
    if (window == nullptr)
        return false;

    auto& log = Logger::getInstance();
    const auto windowId = windowText (window);

    // A reference of its own is taken before the revoke, since RevokeDragDrop drops OLE's
    // reference and could otherwise free the original before it is wrapped or restored.
    auto original = ComRef<IDropTarget>::share (registeredDropTarget (window));
    log.info (std::string ("NativeDragDrop [win]: ") + (original ? "found JUCE IDropTarget on HWND "
                                                                 : "no existing IDropTarget on HWND ")
              + windowId);

    // The window's target is revoked first, because RegisterDragDrop refuses a window that already
    // has one.
    RevokeDragDrop (window);

    // create gives null when memory runs out, which becomes E_OUTOFMEMORY without registering; the
    // wrapper takes its own reference to the original.
    auto wrapper = ComRef<QuelbyDropTarget>::adopt (QuelbyDropTarget::create (std::move (callbacks), original.get()));
    const auto result = wrapper ? registerTarget (window, wrapper.get()) : E_OUTOFMEMORY;

    if (result == S_OK)
    {
        log.info ("NativeDragDrop [win]: registered wrapping IDropTarget on HWND " + windowId
                  + " (original=" + (original ? "yes" : "no") + ")");
        return true;
    }

    log.error ("NativeDragDrop [win]: RegisterDragDrop failed (hr=0x" + hresultText (result) + ") on HWND " + windowId);

    // The original is put back with RegisterDragDrop itself, not with registerTarget; with no
    // original the window is left with no target.
    if (original)
    {
        const auto restored = RegisterDragDrop (window, original.get());
        log.info (std::string ("NativeDragDrop [win]: ") + (restored == S_OK ? "original IDropTarget restored on HWND "
                                                                             : "could not restore the original IDropTarget on HWND ")
                  + windowId);
    }

    return false;
}
} // namespace dragdrop::win32
