// Pictures of the connecting display and of the signed-in frame in both
// themes, taken off-screen and written as PNG files into the artifacts folder.

#include "SessionTestSupport.h"

#include "FileManagerView.h"
#include "ProcessSession.h"
#include "Screenshot.h"

#include <gtest/gtest.h>

namespace sessionscreenshots
{
using namespace editortest;
using namespace sessiontest;

namespace
{
// Writes the component's picture to a file and checks that it exists. It then renders a separate
// in-memory snapshot at scale 1, so pixels can be read without reloading the PNG.
juce::Image snapshotToFile (juce::Component& component, const juce::String& name)
{
    EXPECT_TRUE (testsupport::saveScreenshot (component, name).existsAsFile()) << name;
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (SessionScreenshots, ConnectingDisplayAndSignedInFrameInEachTheme)
{
    QM_REQUIRE_STANDINS();
    StandinClient standin;

    for (const bool dark : { false, true })
    {
        const juce::String theme = dark ? "dark" : "light";
        SCOPED_TRACE (theme);

        standin.reset();
        getProcessSession() = {};
        // Delays the first initialise request by 1.5 seconds, so the connecting status stays up
        // long enough to be caught and pictured.
        standin.addFault (R"({"path":"/api/user/initialize","count":1,"delayMs":1500})");

        TestRoots roots;
        roots.appData.createDirectory();
        // The editor takes its theme from this file, so each pass writes the theme it is about to
        // picture.
        roots.appData.getChildFile ("theme_state.txt").replaceWithText (theme);
        roots.storeCredential (OAuthProvider::google, issueTokens (standin, "google"));

        ViewRef editor (makeEditor (roots));

        ASSERT_TRUE (pumpUntil ([&] { return visibleStatus (*editor).startsWith ("Connecting to server..."); }));
        const auto connecting = snapshotToFile (*editor, "connecting-" + theme);
        // The pixel near the top-left corner is the frame's background, whose colour depends on
        // the theme.
        EXPECT_EQ (connecting.getPixelAt (3, 3), juce::Colour (dark ? 0xFF2B2F33 : 0xFFD3D3D3));

        auto* tabs = tabsOf (*editor);
        ASSERT_TRUE (pumpUntil ([&] { return tabs->isVisible(); }));

        // The Files page's first listing ends with the signed-in status line.
        auto* files = dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0));
        ASSERT_NE (files, nullptr);
        EXPECT_TRUE (pumpUntil ([&] { return files->getStatusText().startsWith ("Signed in"); }));

        const auto signedIn = snapshotToFile (*editor, "signed-in-" + theme);
        EXPECT_EQ (signedIn.getWidth(), editor->getWidth());
        // By the signed-in picture the tab bar covers that corner, so the pixel there must differ
        // from the connecting picture's.
        EXPECT_NE (signedIn.getPixelAt (3, 3), connecting.getPixelAt (3, 3)) << "the tab bar covers the frame";

        // Leaves no process session behind for the next pass or for later tests.
        getProcessSession() = {};
    }
}
} // namespace sessionscreenshots
