// The OLE side under Wine: the data object and drop source of an outgoing
// drag, the wrapping drop target on a real window driven through its COM
// interface, the registration that fails, and a real DoDragDrop that hands
// the file to a drop target.

#include "ComObject.h"
#include "DropFilesBlock.h"
#include "DropTargetInstall.h"
#include "HwndRestoreHelper.h"
#include "NativeDragDrop.h"
#include "OleFileDrop.h"
#include "SimpleDropSource.h"
#include "SimpleFileDataObject.h"

#include "LogReader.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

namespace oledragdroptests
{
using namespace dragdrop::win32;
using dragdrop::dropfiles::build;

namespace
{
// Two paths with bytes outside ASCII, one in a folder name and one in a file name. They check that
// a UTF-8 list survives the drop block unchanged and in order.
const std::vector<std::string> nonAsciiPaths {
    "C:\\M\xc3\xbasica\\\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.wav",
    "C:\\take \xf0\x9f\x8e\xb5.wav" };

/** A drop target that only records what OLE or the wrapper asked of it. */
class RecordingDropTarget final : public IDropTarget
{
public:
    // The effect and result that every callback reports. DROPEFFECT_LINK differs from the copy the
    // wrapper grants, so a forwarded answer can be recognised.
    DWORD answerEffect = DROPEFFECT_LINK;
    HRESULT answer = S_OK;
    int enters = 0, overs = 0, leaves = 0, drops = 0;
    std::vector<std::string> droppedPaths;

    // Answers IUnknown and IDropTarget with this object plus one reference; for any other id it
    // clears the out pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
    {
        if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDropTarget))
        {
            *object = static_cast<IDropTarget*> (this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Release never deletes, because the object is a fixture member. The count only shows whether
    // every reference that was taken was given back.
    ULONG STDMETHODCALLTYPE AddRef() override  { return static_cast<ULONG> (InterlockedIncrement (&count)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG> (InterlockedDecrement (&count)); }

    HRESULT STDMETHODCALLTYPE DragEnter (IDataObject*, DWORD, POINTL, DWORD* effect) override { ++enters; *effect = answerEffect; return answer; }
    HRESULT STDMETHODCALLTYPE DragOver (DWORD, POINTL, DWORD* effect) override             { ++overs; *effect = answerEffect; return answer; }
    HRESULT STDMETHODCALLTYPE DragLeave() override                                         { ++leaves; return answer; }
    HRESULT STDMETHODCALLTYPE Drop (IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        ++drops;
        // Records the paths that extractDroppedFiles finds, so a test can see what an outgoing
        // drag delivered.
        droppedPaths = extractDroppedFiles (data);
        *effect = answerEffect;
        return answer;
    }

    LONG references() const { return count; }

private:
    LONG count = 1;   // the test's own; lives on the stack
};

/** A drag of text only: no file list. */
class TextDataObject final : public IDataObject
{
public:
    // Its counts are fixed because the object lives on the stack. It reports only CF_UNICODETEXT
    // as available, and GetData always fails, so no file list can be read from it.
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID, void** object) override { *object = nullptr; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override  { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData (FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetDataHere (FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData (FORMATETC* format) override
    {
        return format->cfFormat == CF_UNICODETEXT ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc (FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData (FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc (DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise (DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise (IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

/** What the editor's three callbacks saw, and the gate they are given. */
struct EditorSide
{
    // signedIn is returned by the takingDrops gate, and tests flip it between drags.
    bool signedIn = true;
    int overs = 0, exits = 0, dropCalls = 0;
    std::vector<std::string> dropped;

    // Callbacks are in the order drop, drag over, drag exit, gate; each one updates this struct's
    // counters.
    QuelbyDropTarget::Callbacks callbacks()
    {
        return { [this] (const std::vector<std::string>& paths) { ++dropCalls; dropped = paths; },
                 [this] { ++overs; },
                 [this] { ++exits; },
                 [this] { return signedIn; } };
    }

    void install (HWND window)
    {
        // The callbacks are moved out member by member into the public install call.
        auto c = callbacks();
        NativeDragDrop::installDropTarget (window, std::move (c.onFilesDropped), std::move (c.onDragOver),
                                           std::move (c.onDragExit), std::move (c.takingDrops));
    }
};

struct FileDrag
{
    IDataObject* data;
    // Releases the data object's creation reference when the test's drag goes out of scope.
    ~FileDrag() { data->Release(); }
};

FileDrag fileDragOf (const std::vector<std::string>& paths)
{
    return { SimpleFileDataObject::create (build (paths)) };
}

class OleDragDrop : public testing::Test
{
protected:
    // OLE is initialised once for the suite, before any SetUp creates a window.
    static void SetUpTestSuite() { ASSERT_TRUE (SUCCEEDED (OleInitialize (nullptr))); }

    void SetUp() override
    {
        // OLE is up before the window is made, so the framework registers its target.
        window.setBounds (100, 100, 300, 300);
        window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setVisible (true);
    }

    HWND hwnd() const { return static_cast<HWND> (window.getPeer()->getNativeHandle()); }

    /** Puts target in place of whatever the window has. */
    void registerOnWindow (IDropTarget* target)
    {
        // Revokes first because RegisterDragDrop fails on a window that already has a target; when
        // the window has none, the revoke result is ignored.
        RevokeDragDrop (hwnd());
        ASSERT_EQ (RegisterDragDrop (hwnd(), target), S_OK);
    }

    /** A window of the host's, away from the cursor, with the editor's
        window inside it. */
    struct HostAndEditor
    {
        juce::Component host, editor;

        HostAndEditor()
        {
            // The host covers 600–720 by 500–620 on screen, clear of the cursor at 200,200. The
            // editor is a child window at its top-left corner.
            host.setBounds (600, 500, 120, 120);
            host.addToDesktop (0);
            host.setVisible (true);
            editor.setBounds (0, 0, 60, 60);
            editor.addToDesktop (0, host.getWindowHandle());
            editor.setVisible (true);
        }

        HWND hostWindow() const   { return static_cast<HWND> (host.getWindowHandle()); }
        HWND editorWindow() const { return static_cast<HWND> (editor.getWindowHandle()); }
    };

    // Declared before the window, so it outlives the window's registration.
    RecordingDropTarget original;
    juce::Component window;
    // 200,200 lies inside the window's 100–400 square. SetCursorPos uses it so that a real
    // DoDragDrop lands on this window.
    POINTL point { 200, 200 };
};
} // namespace

//==============================================================================
TEST (SimpleFileDataObject, AnswersAsItsTableSays)
{
    auto* data = SimpleFileDataObject::create (build ({ "C:\\a.wav" }));
    ASSERT_NE (data, nullptr);

    FORMATETC hdrop = fileListFormat();
    // A different aspect and lindex, with HGLOBAL among several media, is still accepted. A
    // stream-only request and any other format are refused.
    FORMATETC hdropAnyAspect { CF_HDROP, nullptr, DVASPECT_THUMBNAIL, 3, TYMED_HGLOBAL | TYMED_ISTREAM };
    FORMATETC hdropStreamOnly { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM };
    FORMATETC text { CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    STGMEDIUM medium {};

    EXPECT_EQ (data->QueryGetData (&hdrop), S_OK);
    EXPECT_EQ (data->QueryGetData (&hdropAnyAspect), S_OK);
    EXPECT_EQ (data->QueryGetData (&hdropStreamOnly), DV_E_FORMATETC);
    EXPECT_EQ (data->QueryGetData (&text), DV_E_FORMATETC);
    // Null arguments give E_INVALIDARG from both QueryGetData and GetData.
    EXPECT_EQ (data->QueryGetData (nullptr), E_INVALIDARG);

    EXPECT_EQ (data->GetData (nullptr, &medium), E_INVALIDARG);
    EXPECT_EQ (data->GetData (&hdrop, nullptr), E_INVALIDARG);
    EXPECT_EQ (data->GetData (&text, &medium), DV_E_FORMATETC);
    EXPECT_EQ (data->GetData (&hdropStreamOnly, &medium), DV_E_FORMATETC);

    // Each GetData hands out an independent copy of the 40-byte block.
    STGMEDIUM first {}, second {};
    ASSERT_EQ (data->GetData (&hdrop, &first), S_OK);
    ASSERT_EQ (data->GetData (&hdrop, &second), S_OK);
    EXPECT_EQ (first.tymed, static_cast<DWORD> (TYMED_HGLOBAL));
    EXPECT_EQ (first.pUnkForRelease, nullptr);
    EXPECT_NE (first.hGlobal, second.hGlobal);
    // 40 bytes: the 20-byte DROPFILES header, then the 8 characters of the path plus its
    // terminator as 18 wide bytes, then a 2-byte final terminator.
    EXPECT_EQ (GlobalSize (first.hGlobal), 40u);
    auto* bytes = static_cast<std::uint8_t*> (GlobalLock (first.hGlobal));
    // Offset 20 is the first byte of the path text. Overwriting it in one copy and then still
    // reading the original path through the object shows that the copies share no memory.
    bytes[20] = 'X';
    GlobalUnlock (first.hGlobal);
    ReleaseStgMedium (&first);
    ReleaseStgMedium (&second);
    EXPECT_EQ (extractDroppedFiles (data), std::vector<std::string> { "C:\\a.wav" });

    // The ptd field is preset to non-null so the test can see that GetCanonicalFormatEtc clears it
    // even while answering E_NOTIMPL.
    FORMATETC out { CF_TEXT, reinterpret_cast<DVTARGETDEVICE*> (1), DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    EXPECT_EQ (data->GetCanonicalFormatEtc (&hdrop, &out), E_NOTIMPL);
    EXPECT_EQ (out.ptd, nullptr);
    EXPECT_EQ (data->GetDataHere (&hdrop, &medium), E_NOTIMPL);
    EXPECT_EQ (data->SetData (&hdrop, &medium, FALSE), E_NOTIMPL);
    IEnumFORMATETC* formats = nullptr;
    EXPECT_EQ (data->EnumFormatEtc (DATADIR_GET, &formats), E_NOTIMPL);
    DWORD connection = 0;
    EXPECT_EQ (data->DAdvise (&hdrop, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ (data->DUnadvise (0), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ (data->EnumDAdvise (nullptr), OLE_E_ADVISENOTSUPPORTED);

    IUnknown* unknown = nullptr;
    EXPECT_EQ (data->QueryInterface (IID_IUnknown, reinterpret_cast<void**> (&unknown)), S_OK);
    // Preset to non-null so that the failed query must clear it.
    IDropTarget* notThis = reinterpret_cast<IDropTarget*> (1);
    EXPECT_EQ (data->QueryInterface (IID_IDropTarget, reinterpret_cast<void**> (&notThis)), E_NOINTERFACE);
    EXPECT_EQ (notThis, nullptr);
    // Returns 1 because the query added a reference while the creation reference still stands; the
    // last Release returns 0.
    EXPECT_EQ (unknown->Release(), 1u);
    EXPECT_EQ (data->Release(), 0u);
}

namespace
{
/** The smallest object over the IUnknown helper; says when it is deleted. */
class CountedSource final : public ComObject<IDropSource, IID_IDropSource>
{
public:
    // The constructor is private, so objects come only from here, on the heap, where the last
    // Release can delete them. The destructor writes to the caller's flag.
    static CountedSource* create (bool& deleted) { return new CountedSource (deleted); }

    HRESULT STDMETHODCALLTYPE QueryContinueDrag (BOOL, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GiveFeedback (DWORD) override            { return S_OK; }

private:
    explicit CountedSource (bool& deletedFlag) : deleted (deletedFlag) {}
    ~CountedSource() override { deleted = true; }

    bool& deleted;
};
} // namespace

TEST (ComObject, AnswersItsIdsCountsReferencesAndDeletesOnTheLastRelease)
{
    bool deleted = false;
    auto* object = CountedSource::create (deleted);
    IDropSource* const asSource = object;

    struct Case { const IID* id; HRESULT answer; };
    for (const auto& c : { Case { &IID_IUnknown, S_OK }, Case { &IID_IDropSource, S_OK },
                           Case { &IID_IDropTarget, E_NOINTERFACE }, Case { &IID_IDataObject, E_NOINTERFACE } })
    {
        // Preset to non-null so that each failing id must write nullptr, and each answered id must
        // write the IDropSource pointer.
        void* answered = reinterpret_cast<void*> (1);
        EXPECT_EQ (object->QueryInterface (*c.id, &answered), c.answer);
        EXPECT_EQ (answered, c.answer == S_OK ? static_cast<void*> (asSource) : nullptr);
    }
    // A null out pointer is rejected with E_POINTER.
    EXPECT_EQ (object->QueryInterface (IID_IUnknown, nullptr), E_POINTER);

    // 1 of its creator's, 2 from the answered queries.
    EXPECT_EQ (object->AddRef(), 4u);
    EXPECT_EQ (object->Release(), 3u);
    EXPECT_EQ (object->Release(), 2u);
    EXPECT_EQ (object->Release(), 1u);
    EXPECT_FALSE (deleted);
    // Releasing through the IDropSource pointer reaches the same count, taking it from 1 to 0 and
    // deleting the object.
    EXPECT_EQ (asSource->Release(), 0u);
    EXPECT_TRUE (deleted);
}

TEST (SimpleFileDataObject, WithoutABlockStillOffersTheFormatButGivesNothing)
{
    // With an empty block the format is still advertised, but GetData fails, so extraction gives
    // an empty list.
    auto* data = SimpleFileDataObject::create ({});
    FORMATETC hdrop = fileListFormat();
    STGMEDIUM medium {};
    EXPECT_EQ (data->QueryGetData (&hdrop), S_OK);
    EXPECT_EQ (data->GetData (&hdrop, &medium), DV_E_FORMATETC);
    EXPECT_TRUE (extractDroppedFiles (data).empty());
    data->Release();
}

TEST (SimpleDropSource, DropsOnReleaseCancelsOnEscapeAndLeavesTheCursorsToOle)
{
    auto* source = SimpleDropSource::create();
    // Escape cancels whatever buttons are down. With the left button up the source drops, even
    // with the right button held. Only a held left button keeps the drag going.
    EXPECT_EQ (source->QueryContinueDrag (TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ (source->QueryContinueDrag (TRUE, 0), DRAGDROP_S_CANCEL);
    EXPECT_EQ (source->QueryContinueDrag (FALSE, 0), DRAGDROP_S_DROP);
    EXPECT_EQ (source->QueryContinueDrag (FALSE, MK_RBUTTON), DRAGDROP_S_DROP);
    EXPECT_EQ (source->QueryContinueDrag (FALSE, MK_LBUTTON | MK_SHIFT), S_OK);
    EXPECT_EQ (source->GiveFeedback (DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    // The source starts with one reference, so one Release frees it.
    EXPECT_EQ (source->Release(), 0u);
}

//==============================================================================
TEST_F (OleDragDrop, FileDropWithNamesOutsideAsciiReachesTheEditorInOrder)
{
    // The framework's target exists because OLE was up before SetUp created the window.
    auto* frameworkTarget = registeredDropTarget (hwnd());
    ASSERT_NE (frameworkTarget, nullptr) << "the GUI framework registered no drop target";

    testsupport::LogReader log;
    EditorSide editor;
    editor.install (hwnd());

    auto* target = registeredDropTarget (hwnd());
    // After install, OLE holds a different object: the wrapper, which the log says found and kept
    // the framework's target.
    ASSERT_NE (target, frameworkTarget);
    EXPECT_TRUE (log.contains ("NativeDragDrop [win]: found JUCE IDropTarget on HWND " + windowText (hwnd())));
    EXPECT_TRUE (log.contains ("NativeDragDrop [win]: registered wrapping IDropTarget on HWND " + windowText (hwnd())
                               + " (original=yes)"));

    auto drag = fileDragOf (nonAsciiPaths);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // DragEnter narrows copy|move to copy and does not call onDragOver. Each DragOver calls it
    // once, so three passes give a count of 3.
    ASSERT_EQ (target->DragEnter (drag.data, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_COPY));
    EXPECT_EQ (editor.overs, 0);

    for (int i = 0; i < 3; ++i)
    {
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ (target->DragOver (MK_LBUTTON, point, &effect), S_OK);
        EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_COPY));
    }
    EXPECT_EQ (editor.overs, 3);

    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Drop hands over the paths in their original order and logs the count, then each path.
    ASSERT_EQ (target->Drop (drag.data, 0, point, &effect), S_OK);
    EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_COPY));
    EXPECT_EQ (editor.dropCalls, 1);
    EXPECT_EQ (editor.dropped, nonAsciiPaths);
    EXPECT_EQ (editor.exits, 0) << "a drop is no exit";
    EXPECT_TRUE (log.containsInOrder ({ "NativeDragDrop [win]: Drop \xe2\x80\x94 2 file(s)",
                                        "NativeDragDrop [win]:   " + nonAsciiPaths[0],
                                        "NativeDragDrop [win]:   " + nonAsciiPaths[1] }));
}

TEST_F (OleDragDrop, FileDragIsRefusedWhileSignedOutAndWhileTheEditorsOwnDragIsOnItsWay)
{
    EditorSide editor;
    editor.install (hwnd());
    auto* target = registeredDropTarget (hwnd());
    auto drag = fileDragOf ({ "C:\\a.wav" });

    // Runs one whole drag: enter, over and drop, each starting from copy. It returns the three
    // resulting effects in that order.
    auto enterAndDrop = [&]
    {
        DWORD enter = DROPEFFECT_COPY, over = DROPEFFECT_COPY, drop = DROPEFFECT_COPY;
        target->DragEnter (drag.data, MK_LBUTTON, point, &enter);
        target->DragOver (MK_LBUTTON, point, &over);
        target->Drop (drag.data, 0, point, &drop);
        return std::vector<DWORD> { enter, over, drop };
    };
    const std::vector<DWORD> refused (3, DROPEFFECT_NONE), accepted (3, DROPEFFECT_COPY);

    // While signed out, all three steps answer none and no editor callback runs.
    editor.signedIn = false;
    EXPECT_EQ (enterAndDrop(), refused);
    EXPECT_EQ (editor.dropCalls, 0);
    EXPECT_EQ (editor.overs, 0);

    editor.signedIn = true;
    // The closed flag makes the outgoing drag end at its posted step. Until then isDragInProgress
    // stays true and the wrapper refuses incoming file drags.
    NativeDragDrop::startAsyncFileDrag ("C:\\out.wav", nullptr, std::make_shared<std::atomic<bool>> (false));
    ASSERT_TRUE (NativeDragDrop::isDragInProgress());
    EXPECT_EQ (enterAndDrop(), refused);
    EXPECT_EQ (editor.dropCalls, 0);

    ASSERT_TRUE (testsupport::pumpUntil ([] { return ! NativeDragDrop::isDragInProgress(); }));
    // Once the flag clears, the same drag is accepted and reaches the editor exactly once.
    EXPECT_EQ (enterAndDrop(), accepted);
    EXPECT_EQ (editor.dropCalls, 1);
}

TEST_F (OleDragDrop, FileDragGetsNoMoreThanTheSourceAllows)
{
    EditorSide editor;
    editor.install (hwnd());
    auto* target = registeredDropTarget (hwnd());
    auto drag = fileDragOf ({ "C:\\a.wav" });

    // The source offers move and link but not copy, so nothing is left to grant: the effect is
    // none, and Drop does not call the editor.
    DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target->DragEnter (drag.data, MK_LBUTTON, point, &effect);
    EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_NONE));
    effect = DROPEFFECT_MOVE;
    target->Drop (drag.data, 0, point, &effect);
    EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_NONE));
    EXPECT_EQ (editor.dropCalls, 0);
}

TEST_F (OleDragDrop, OtherDragsGoToTheWrappedTargetUnchangedAndFileDragsNever)
{
    // The recording target replaces the framework's, so the wrapper installed next wraps it and
    // forwarded calls can be counted.
    registerOnWindow (&original);
    EditorSide editor;
    editor.install (hwnd());
    auto* target = registeredDropTarget (hwnd());

    TextDataObject text;
    original.answer = S_FALSE;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // S_FALSE and LINK come back exactly as the original answered, so the copy-only rule is not
    // applied to a drag that is not a file drag.
    EXPECT_EQ (target->DragEnter (&text, MK_LBUTTON, point, &effect), S_FALSE);
    EXPECT_EQ (effect, static_cast<DWORD> (DROPEFFECT_LINK));
    target->DragOver (MK_LBUTTON, point, &effect);
    target->DragLeave();
    effect = DROPEFFECT_COPY;
    target->DragEnter (&text, MK_LBUTTON, point, &effect);
    target->Drop (&text, 0, point, &effect);
    EXPECT_EQ (original.enters, 2);
    EXPECT_EQ (original.overs, 1);
    EXPECT_EQ (original.leaves, 1);
    EXPECT_EQ (original.drops, 1);
    // A text drag runs no editor callback at all.
    EXPECT_EQ (editor.overs + editor.exits + editor.dropCalls, 0);

    auto drag = fileDragOf ({ "C:\\a.wav" });
    effect = DROPEFFECT_COPY;
    // A file drag leaves the original's counts where the text drag left them. Its DragOver reaches
    // onDragOver and its DragLeave reaches onDragExit.
    target->DragEnter (drag.data, MK_LBUTTON, point, &effect);
    target->DragOver (MK_LBUTTON, point, &effect);
    target->DragLeave();
    EXPECT_EQ (original.enters, 2);
    EXPECT_EQ (original.leaves, 1);
    EXPECT_EQ (editor.overs, 1);
    EXPECT_EQ (editor.exits, 1);

    // The window's end releases the wrapper, and the wrapper its original.
    RevokeDragDrop (hwnd());
    // A count back at 1 means the wrapper returned every reference it took on the original.
    EXPECT_EQ (original.references(), 1);
}

TEST_F (OleDragDrop, AFailedRegistrationPutsTheOriginalTargetBack)
{
    registerOnWindow (&original);
    testsupport::LogReader log;
    EditorSide editor;

    // The registration function is a parameter, so a refusing one drives the failure path. Its
    // E_OUTOFMEMORY shows in the log as 0x8007000E.
    const auto refuse = [] (HWND, IDropTarget*) -> HRESULT { return E_OUTOFMEMORY; };
    EXPECT_FALSE (installWrappingDropTarget (hwnd(), editor.callbacks(), refuse));

    // After the failure, OLE again holds the original object itself and not a wrapper.
    EXPECT_EQ (registeredDropTarget (hwnd()), &original);
    EXPECT_TRUE (log.contains ("NativeDragDrop [win]: RegisterDragDrop failed (hr=0x8007000E) on HWND " + windowText (hwnd())));
    EXPECT_TRUE (log.contains ("NativeDragDrop [win]: original IDropTarget restored on HWND " + windowText (hwnd())));

    // The window still takes what it took before.
    auto drag = fileDragOf ({ "C:\\a.wav" });
    DWORD effect = DROPEFFECT_COPY;
    registeredDropTarget (hwnd())->DragEnter (drag.data, MK_LBUTTON, point, &effect);
    EXPECT_EQ (original.enters, 1);

    RevokeDragDrop (hwnd());
    // The count back at 1 shows the failed install returned every reference it took on the
    // original.
    EXPECT_EQ (original.references(), 1) << "the failed wrapper kept a reference";
}

TEST_F (OleDragDrop, NullWindowKeepsNothing)
{
    auto token = std::make_shared<int> (0);
    // A null window must drop all four callbacks, which leaves token with its single owner.
    NativeDragDrop::installDropTarget (nullptr, [token] (const std::vector<std::string>&) {}, [token] {}, [token] {},
                                       [token] { return true; });
    EXPECT_EQ (token.use_count(), 1);
}

TEST_F (OleDragDrop, OutgoingDragHandsThePathToTheTargetUnderTheCursor)
{
    // The fixture's recording target answers copy and is registered on the window under the
    // cursor.
    auto& receiver = original;
    receiver.answerEffect = DROPEFFECT_COPY;
    registerOnWindow (&receiver);
    ASSERT_TRUE (SetCursorPos (point.x, point.y));

    testsupport::LogReader log;
    auto alive = std::make_shared<std::atomic<bool>> (true);
    // The fixture window is the source window, and the flag is alive, so the posted step runs
    // DoDragDrop.
    NativeDragDrop::startAsyncFileDrag (nonAsciiPaths[0], hwnd(), alive);
    EXPECT_TRUE (NativeDragDrop::isDragInProgress());

    ASSERT_TRUE (testsupport::pumpUntil ([] { return ! NativeDragDrop::isDragInProgress(); }));
    EXPECT_EQ (receiver.drops, 1);
    EXPECT_EQ (receiver.droppedPaths, std::vector<std::string> { nonAsciiPaths[0] });
    // 0x00040100 is DRAGDROP_S_DROP, and effect 1 is DROPEFFECT_COPY, the answer the receiver
    // gave.
    EXPECT_TRUE (log.contains ("performMainThreadFileDrag: DoDragDrop returned hr=0x00040100, effect=1"));
    EXPECT_TRUE (log.contains ("Async DoDragDrop: starting HWND visibility monitor"));

    // The drag started a window monitor tied to alive. Stopping it with that same flag and
    // revoking the target leave nothing running into the next test.
    NativeDragDrop::stopWindowMonitor (alive);
    RevokeDragDrop (hwnd());
}

TEST_F (OleDragDrop, AfterTheDragTheHostsWindowIsShownAgainUntilItsEditorStopsTheMonitor)
{
    original.answerEffect = DROPEFFECT_COPY;
    registerOnWindow (&original);
    ASSERT_TRUE (SetCursorPos (point.x, point.y));
    HostAndEditor host;
    testsupport::LogReader log;

    auto alive = std::make_shared<std::atomic<bool>> (true);
    // The source is the editor's window, a child of the host, so the monitor watches the host.
    NativeDragDrop::startAsyncFileDrag ("C:\\a.wav", host.editorWindow(), alive);
    ASSERT_TRUE (testsupport::pumpUntil ([] { return ! NativeDragDrop::isDragInProgress(); }));
    ASSERT_EQ (original.drops, 1);

    // Hiding the host after the drag makes the monitor show it again and log restore #1.
    ShowWindow (host.hostWindow(), SW_HIDE);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return IsWindowVisible (host.hostWindow()) != FALSE; }));
    EXPECT_TRUE (log.contains ("HwndRestoreHelper: parent HWND hidden \xe2\x80\x94 restoring with SW_SHOWNA (restore #1)"));

    // Another editor's teardown leaves this monitor alone; this editor's stops it.
    NativeDragDrop::stopWindowMonitor (std::make_shared<std::atomic<bool>> (true));
    ShowWindow (host.hostWindow(), SW_HIDE);
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return IsWindowVisible (host.hostWindow()) != FALSE; }));

    // Only the flag the drag was started with stops its monitor.
    NativeDragDrop::stopWindowMonitor (alive);
    ShowWindow (host.hostWindow(), SW_HIDE);
    // With the monitor stopped, the hidden host stays hidden for 200 ms. Exactly two restore lines
    // were logged, both from before the stop.
    testsupport::pumpFor (std::chrono::milliseconds (200));
    EXPECT_FALSE (IsWindowVisible (host.hostWindow()));
    EXPECT_EQ (log.count ("HwndRestoreHelper: parent HWND hidden"), 2);
    RevokeDragDrop (hwnd());
}

TEST_F (OleDragDrop, WindowMonitorShowsParentAndGrandparentCountsOnlyTheParentAndEnds)
{
    HostAndEditor outer, inner;   // inner.host plays the parent, outer.host the grandparent
    testsupport::LogReader log;
    auto alive = std::make_shared<std::atomic<bool>> (true);

    ShowWindow (inner.hostWindow(), SW_HIDE);
    ShowWindow (outer.hostWindow(), SW_HIDE);
    // Watches inner.host as parent and outer.host as grandparent, with both hidden, started by
    // hand at the class's own tick.
    HwndRestoreHelper monitor (inner.hostWindow(), outer.hostWindow(), alive);
    monitor.startTimer (HwndRestoreHelper::tickMs);

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return IsWindowVisible (inner.hostWindow()) && IsWindowVisible (outer.hostWindow()); }));
    // Both windows come back, but the restore count is 1: the grandparent's restore is logged but
    // not counted.
    EXPECT_EQ (monitor.getRestoreCount(), 1);
    EXPECT_TRUE (log.contains ("HwndRestoreHelper: grandparent hidden \xe2\x80\x94 restoring"));

    // The timer stops by itself, with neither stopWindowMonitor nor a change to the flag.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! monitor.isTimerRunning(); }));
    EXPECT_TRUE (log.contains ("HwndRestoreHelper: monitoring ended (restores=1)"));
}

TEST_F (OleDragDrop, WindowMonitorOfAClosedEditorStopsAtItsNextTick)
{
    HostAndEditor host;
    auto alive = std::make_shared<std::atomic<bool>> (false);
    // The flag is false from the start and there is no grandparent.
    HwndRestoreHelper monitor (host.hostWindow(), nullptr, alive);
    ShowWindow (host.hostWindow(), SW_HIDE);
    monitor.startTimer (HwndRestoreHelper::tickMs);

    // The monitor stops on its own while leaving the host hidden, with a restore count of 0.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! monitor.isTimerRunning(); }));
    EXPECT_FALSE (IsWindowVisible (host.hostWindow()));
    EXPECT_EQ (monitor.getRestoreCount(), 0);
}
} // namespace oledragdroptests
