// Opening and closing the editor many times in one process, as a host does
// when the user shows and hides the plug-in window. In the sanitizer build
// the leak checker examines the whole process when this test ends.

#include "EditorTestSupport.h"

#include "FileManagerView.h"

#include <gtest/gtest.h>

namespace openclosecycletests
{
using namespace editortest;
using namespace Steinberg;

namespace
{
TEST (EditorOpenClose, FiftyOpenAndCloseCyclesLeaveNothingBehind)
{
    ParentWindow parent;
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();
    LogReader log;

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        RecordingPlugFrame frame;
        ViewRef editor (makeEditor());
        ASSERT_EQ (editor->setFrame (&frame), kResultOk);
        ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), kResultOk);
        ASSERT_TRUE (pumpUntil ([&] { return log.count ("LoginDialogJUCE::paint (first)") > cycle; }))
            << "cycle " << cycle << " never painted";
        ASSERT_EQ (editor->removed(), kResultOk);
        ASSERT_EQ (editor.releaseNow(), 0u);
    }

    EXPECT_EQ (log.count ("LoginDialogJUCE destructor called"), 50);
    EXPECT_TRUE (FileManagerView::liveInstances.empty());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents);
}
} // namespace
} // namespace openclosecycletests
