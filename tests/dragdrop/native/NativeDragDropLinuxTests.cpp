// NativeDragDrop on Linux, headless: the interface keeps nothing for the
// drop side (the framework delivers drops to the editor itself) and an
// outgoing drag always ends, whether it could start or not.

#include "NativeDragDrop.h"

#include "LogReader.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
// Wraps a bool in the shared atomic flag type that the drag functions take; false stands for an
// editor that has already closed.
NativeDragDrop::AliveFlag aliveFlag (bool alive)
{
    return std::make_shared<std::atomic<bool>> (alive);
}
} // namespace

TEST (NativeDragDropLinux, InstallKeepsNoCallbackAndCallsNone)
{
    // Every lambda captures a copy of token. A use count of 1 afterwards proves that
    // installDropTarget kept no callback for either window.
    auto token = std::make_shared<int> (0);
    bool called = false;
    juce::Component editor;
    editor.setBounds (0, 0, 120, 80);
    editor.addToDesktop (0);

    // Tries both a null window and the editor's real peer handle.
    for (void* window : { static_cast<void*> (nullptr), editor.getPeer()->getNativeHandle() })
        NativeDragDrop::installDropTarget (
            window,
            [token, &called] (const std::vector<std::string>&) { called = true; },
            [token, &called] { called = true; },
            [token, &called] { called = true; },
            [token, &called] { called = true; return true; });

    EXPECT_EQ (token.use_count(), 1) << "a callback was kept";
    EXPECT_FALSE (called);
}

TEST (NativeDragDropLinux, OutgoingDragOfAClosedEditorClearsTheFlagAndStartsNothing)
{
    testsupport::LogReader log;
    NativeDragDrop::startAsyncFileDrag ("/tmp/a.wav", nullptr, aliveFlag (false));

    // The flag turns true as soon as the call is made and turns false only once the posted step
    // has run.
    EXPECT_TRUE (NativeDragDrop::isDragInProgress()) << "set until the posted step has run";
    ASSERT_TRUE (testsupport::pumpUntil ([] { return ! NativeDragDrop::isDragInProgress(); }));
    // The closed flag stops the step before it tries to start a drag.
    EXPECT_FALSE (log.contains ("Async drag: starting drag for"));
}

TEST (NativeDragDropLinux, OutgoingDragFromAWindowThatIsNotOursEndsAtOnce)
{
    testsupport::LogReader log;
    // The address of an int is passed as the window, so the drag cannot start, yet the in-progress
    // flag must still clear.
    int notAWindow = 0;
    NativeDragDrop::startAsyncFileDrag ("/tmp/M\xc3\xbasica.wav", &notAWindow, aliveFlag (true));

    ASSERT_TRUE (testsupport::pumpUntil ([] { return ! NativeDragDrop::isDragInProgress(); }));
    EXPECT_TRUE (log.contains ("Async drag: starting drag for: /tmp/M\xc3\xbasica.wav"));
    EXPECT_TRUE (log.contains ("Async drag: the drag could not start"));
}
