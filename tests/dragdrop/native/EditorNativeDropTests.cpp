// The editor and its native drop target under Wine: attaching the editor to a
// host window registers the wrapping target on the editor's own window, and a
// signed-out editor refuses a file drag outright.

#include "EditorTestSupport.h"

#include "DropFilesBlock.h"
#include "DropTargetInstall.h"
#include "OleFileDrop.h"
#include "SimpleFileDataObject.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

using namespace editortest;
using namespace dragdrop::win32;

TEST (EditorNativeDrop, AttachedRegistersTheWrapperAndASignedOutEditorRefusesFiles)
{
    // A host's UI thread has OLE; the framework's registration needs it.
    ASSERT_TRUE (SUCCEEDED (OleInitialize (nullptr)));
    ParentWindow parent;
    LogReader log;
    ViewRef editor { makeEditor() };
    ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), Steinberg::kResultOk);

    auto* window = static_cast<HWND> (editor->getPeer()->getNativeHandle());
    EXPECT_TRUE (log.containsInOrder ({ "Windows drag-drop: registering hwnd=" + windowText (window) + ", parent="
                                            + windowText (static_cast<HWND> (parent.getNativeHandle())),
                                        "NativeDragDrop [win]: registered wrapping IDropTarget on HWND "
                                            + windowText (window) + " (original=yes)" }));

    auto* target = registeredDropTarget (window);
    ASSERT_NE (target, nullptr);
    auto* data = SimpleFileDataObject::create (dragdrop::dropfiles::build ({ "C:\\a.wav" }));
    POINTL point { 10, 10 };
    DWORD enter = DROPEFFECT_COPY | DROPEFFECT_MOVE, drop = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ (target->DragEnter (data, MK_LBUTTON, point, &enter), S_OK);
    EXPECT_EQ (target->Drop (data, 0, point, &drop), S_OK);
    data->Release();

    EXPECT_EQ (enter, static_cast<DWORD> (DROPEFFECT_NONE));
    EXPECT_EQ (drop, static_cast<DWORD> (DROPEFFECT_NONE));
    EXPECT_TRUE (log.contains ("NativeDragDrop [win]: Drop \xe2\x80\x94 refused (not taking drops now)"));
    EXPECT_FALSE (log.contains ("file(s)"));

    editor->removed();
    OleUninitialize();
}
