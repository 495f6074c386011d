// The editor and its native drop target under Wine: attaching the editor to a
// host window registers the wrapping target on the editor's own window, a
// signed-out editor refuses a file drag outright and ignores dropped files,
// and files dropped on a signed-in editor reach the Files page and upload.

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"

#include "FileManagerView.h"
#include "ProcessSession.h"

#include "DropFilesBlock.h"
#include "DropTargetInstall.h"
#include "OleFileDrop.h"
#include "SimpleFileDataObject.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

namespace editornativedroptests
{
using namespace editortest;
using namespace sessiontest;
using namespace dragdrop::win32;

namespace
{
// Returns the first direct child of parent that is a FileTreeItem with exactly this name, or
// nullptr. The null check sits in the loop condition, so a root that does not exist yet also gives
// nullptr and pumpUntil keeps polling.
FileTreeItem* childNamed (juce::TreeViewItem* parent, const juce::String& name)
{
    for (int i = 0; parent != nullptr && i < parent->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<FileTreeItem*> (parent->getSubItem (i)); row != nullptr && row->name == name)
            return row;
    return nullptr;
}

// Counts the AlertWindows among the desktop's top-level components, so that the second test can
// wait until every box the upload opened has gone.
int openAlertCount()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}
} // namespace

TEST (EditorNativeDrop, AttachedRegistersTheWrapperAndASignedOutEditorRefusesFiles)
{
    // A host's UI thread has OLE; the framework's registration needs it.
    ASSERT_TRUE (SUCCEEDED (OleInitialize (nullptr)));
    // The editor is attached to a separate host window, so the registration lines can name two
    // different windows.
    ParentWindow parent;
    LogReader log;
    ViewRef editor { makeEditor() };
    ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), Steinberg::kResultOk);

    // The wrapper must sit on the editor's own peer window, not on the host parent, and the log
    // must name both windows with the registration line first.
    auto* window = static_cast<HWND> (editor->getPeer()->getNativeHandle());
    EXPECT_TRUE (log.containsInOrder ({ "Windows drag-drop: registering hwnd=" + windowText (window) + ", parent="
                                            + windowText (static_cast<HWND> (parent.getNativeHandle())),
                                        "NativeDragDrop [win]: registered wrapping IDropTarget on HWND "
                                            + windowText (window) + " (original=yes)" }));

    // The target OLE holds for the window is fetched and driven through its COM methods, as OLE
    // would do during a real drag.
    auto* target = registeredDropTarget (window);
    ASSERT_NE (target, nullptr);
    auto* data = SimpleFileDataObject::create (dragdrop::dropfiles::build ({ "C:\\a.wav" }));
    POINTL point { 10, 10 };
    // The source offers copy and move. A signed-in editor narrows this to copy, so DROPEFFECT_NONE
    // below shows a refusal rather than a narrowing.
    DWORD enter = DROPEFFECT_COPY | DROPEFFECT_MOVE, drop = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ (target->DragEnter (data, MK_LBUTTON, point, &enter), S_OK);
    EXPECT_EQ (target->Drop (data, 0, point, &drop), S_OK);
    // Drops the test's creation reference once the target has finished with the object.
    data->Release();

    EXPECT_EQ (enter, static_cast<DWORD> (DROPEFFECT_NONE));
    EXPECT_EQ (drop, static_cast<DWORD> (DROPEFFECT_NONE));
    EXPECT_TRUE (log.contains ("NativeDragDrop [win]: Drop \xe2\x80\x94 refused (not taking drops now)"));
    // Only the refusal line may appear; the file-count line would mean the files were passed on.
    EXPECT_FALSE (log.contains ("Drop \xe2\x80\x94 1 file(s)"));

    // The editor's own file-drop path ignores the files too.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("signed-out drop.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ file.getFullPathName() }));
    editor->filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_TRUE (log.contains ("isInterestedInFileDrag: 1 files, interested=no"));
    EXPECT_TRUE (log.contains ("filesDropped: 1 files at 0,0"));
    EXPECT_FALSE (log.contains ("Uploading"));
    file.deleteFile();

    // Detaches the editor while OLE is still initialised, undoing attached() before
    // OleUninitialize.
    editor->removed();
    OleUninitialize();
}

TEST (EditorNativeDrop, AnOleDropOfNonAsciiNamesOnASignedInEditorUploadsThroughTheFilesPage)
{
    QM_REQUIRE_STANDINS();
    StandinClient standin;
    // Resets the client and the process session, then stores tokens issued for google, so the
    // editor built from these roots starts signed in.
    standin.reset();
    getProcessSession() = {};
    TestRoots roots;
    roots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));

    ASSERT_TRUE (SUCCEEDED (OleInitialize (nullptr)));
    {
        ParentWindow parent;
        LogReader log;
        ViewRef editor { sessiontest::makeEditor (roots) };
        // The Files page is looked up only once the tabs are visible, and tab 0 must be a
        // FileManagerView.
        ASSERT_TRUE (pumpUntil ([&] { return tabsOf (*editor)->isVisible(); }));
        auto* page = dynamic_cast<FileManagerView*> (tabsOf (*editor)->getTabContentComponent (0));
        ASSERT_NE (page, nullptr);
        ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), Steinberg::kResultOk);

        // Both names hold bytes outside ASCII, which checks that they pass intact through the drop
        // block, the editor and the upload.
        const auto names = { juce::String::fromUTF8 ("K\xc3\xa4se Dr\xc3\xbcm.wav"),
                             juce::String::fromUTF8 ("\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.wav") };
        std::vector<std::string> paths;
        for (const auto& name : names)
        {
            // The files are real and live under the test's temp root, so the upload has content.
            // An ASSERT inside the loop ends the test if either write fails.
            const auto file = roots.temp.root.getChildFile (name);
            ASSERT_TRUE (file.replaceWithText ("drum"));
            paths.push_back (file.getFullPathName().toStdString());
        }

        // Below the tree: the drop goes to the root of the first shown row's scope, "personal".
        const auto tree = page->getTree().getScreenBounds();
        juce::Desktop::setMousePosition ({ tree.getCentreX(), tree.getBottom() + 5 });

        auto* window = static_cast<HWND> (editor->getPeer()->getNativeHandle());
        auto* target = registeredDropTarget (window);
        ASSERT_NE (target, nullptr);
        auto* data = SimpleFileDataObject::create (dragdrop::dropfiles::build (paths));
        POINTL point { 10, 10 };
        // Only copy is offered, which is the effect the wrapper grants file drags in the OLE
        // tests.
        DWORD enter = DROPEFFECT_COPY, over = DROPEFFECT_COPY, drop = DROPEFFECT_COPY;
        EXPECT_EQ (target->DragEnter (data, MK_LBUTTON, point, &enter), S_OK);
        EXPECT_EQ (target->DragOver (MK_LBUTTON, point, &over), S_OK);
        EXPECT_EQ (target->Drop (data, 0, point, &drop), S_OK);
        data->Release();
        EXPECT_EQ (drop, static_cast<DWORD> (DROPEFFECT_COPY));

        // Completion is judged from the tree: both names must appear under the personal root,
        // polled for up to 60 seconds.
        auto* root = page->getRows().personalRootItem;
        ASSERT_TRUE (pumpUntil ([&]
        {
            for (const auto& name : names)
                if (childNamed (root, name) == nullptr)
                    return false;
            return true;
        }, std::chrono::seconds (60)));
        EXPECT_TRUE (log.contains ("filesDropped: 2 files at 0,0"));
        EXPECT_EQ (page->getDropHighlightItem(), nullptr) << "the drop clears the highlight";

        // The Files page asks through the editor's one dialog service, which
        // here is the test's.
        EXPECT_TRUE (pumpUntil ([&] { return ! roots.dialogs->shown.empty(); })) << "the batch's summary box";

        // Detaches inside the block, so the editor and parent window are destroyed at the closing
        // brace, before the modal boxes are cancelled.
        editor->removed();
    }

    // Boxes are deleted after a message: closed here, before the framework shuts down.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Waits until no AlertWindow remains on the desktop.
    EXPECT_TRUE (pumpUntil ([] { return openAlertCount() == 0; }));
    // Clears the process session again, so later tests start without this sign-in.
    getProcessSession() = {};
    OleUninitialize();
}
} // namespace editornativedroptests
