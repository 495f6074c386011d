#pragma once

#include "QuelbyDropTarget.h"

namespace dragdrop::win32
{
/** How a drop target is registered on a window: RegisterDragDrop, or a
    stand-in in the tests that must see a registration fail. */
using RegisterDropTarget = HRESULT (WINAPI*) (HWND, IDropTarget*);

/** Puts a QuelbyDropTarget, wrapping whatever target the window has, in
    place of that target. When the registration fails the window's earlier
    target is registered again, so the window keeps taking what it took
    before. True when the wrapper is registered. Message thread. */
bool installWrappingDropTarget (HWND window, QuelbyDropTarget::Callbacks callbacks,
                                RegisterDropTarget registerTarget = RegisterDragDrop);

/** The drop target OLE keeps for the window (its "OleDropTargetInterface"
    property), without a reference of its own; null when none. */
IDropTarget* registeredDropTarget (HWND window) noexcept;
} // namespace dragdrop::win32
