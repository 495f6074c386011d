#pragma once

#include "ComObject.h"
#include "NativeDragDrop.h"

#include <windows.h>
#include <ole2.h>

namespace dragdrop::win32
{
/** The drop target registered on the editor's window. A drag that offers a
    file list (CF_HDROP) is handled here; every other drag goes to the target
    that was registered on the window before (the GUI framework's), unchanged.

    OLE calls it on the window's thread, the message thread. Reference-counted;
    it deletes itself when the count reaches zero, and holds one reference to
    the wrapped target until then. No exception leaves a method. */
class QuelbyDropTarget final : public ComObject<IDropTarget, IID_IDropTarget>
{
public:
    struct Callbacks
    {
        NativeDragDrop::FilesDropped onFilesDropped;
        NativeDragDrop::DragNotice onDragOver;
        NativeDragDrop::DragNotice onDragExit;
        /** True while file drops are taken; empty means never. */
        NativeDragDrop::DropGate takingDrops;
    };

    /** Starts with a count of 1, owned by the caller. wrappedTarget may be null. */
    static QuelbyDropTarget* create (Callbacks callbacks, IDropTarget* wrappedTarget);

    HRESULT STDMETHODCALLTYPE DragEnter (IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver (DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop (IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

    IDropTarget* getWrappedTarget() const noexcept { return wrappedTarget; }

private:
    QuelbyDropTarget (Callbacks callbacks, IDropTarget* wrappedTarget);
    ~QuelbyDropTarget() override;

    bool isTakingDrops() const noexcept;
    void dropFiles (IDataObject* data, DWORD* effect);

    Callbacks callbacks;
    IDropTarget* const wrappedTarget;
    bool isFileDrag = false;
};
} // namespace dragdrop::win32
