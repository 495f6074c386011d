// The editor in a host window: platform types, attaching and detaching, the
// size negotiation with the host at display scales 1 and 1.5, and the layout.

#include "EditorTestSupport.h"

#include "AppDataDirectory.h"
#include "OptionsView.h"
#include "PluginSettings.h"
#include "SharedOAuthManagers.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace hostwindowtests
{
using namespace editortest;
using namespace Steinberg;

namespace
{
/** The display scale of a test's editors, which a plug-in window on the
    test machine never reports: the editors' own conversion divides host
    pixels by it, as by a native window's factor on a high-density display. */
struct PlayedDisplayScale
{
    explicit PlayedDisplayScale (double scale) { setDisplayScaleForTesting (scale); }
    ~PlayedDisplayScale() { setDisplayScaleForTesting (0.0); }

    PlayedDisplayScale (const PlayedDisplayScale&) = delete;
    PlayedDisplayScale& operator= (const PlayedDisplayScale&) = delete;
};

struct ScaleCase
{
    double scale;
    int logicalWidth, logicalHeight;            // of the saved 500 x 700
    int grownLogicalWidth, grownLogicalHeight;  // of a host size of 900 x 600
    int tallLogicalWidth, tallLogicalHeight;    // of a host size of 900 x 1200
};

void PrintTo (const ScaleCase& c, std::ostream* os) { *os << "scale " << c.scale; }

class EditorSizing : public testing::TestWithParam<ScaleCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (PluginSettings::windowWidth, 500);
        ASSERT_EQ (PluginSettings::windowHeight, 700);
        ASSERT_EQ (editor->setFrame (&frame), kResultOk);
        ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), kResultOk);
    }

    void TearDown() override
    {
        PluginSettings::windowWidth = 500;
        PluginSettings::windowHeight = 700;
        editor->removed();
    }

    /** The editor's files (plugin_settings.txt among them) go to a folder of
        the test's own: a saved size must not reach the editors of later test
        processes, which under Wine share the prefix's application data. */
    SessionEnvironment environment() const
    {
        auto environment = SessionEnvironment::forThisUser();
        environment.appDataFolder = appData.root;
        return environment;
    }

    const PlayedDisplayScale displayScale { GetParam().scale };
    testsupport::TempFolder appData;
    ParentWindow parent;
    RecordingPlugFrame frame;
    ViewRef editor { new LoginDialogJUCE (getSharedOAuthManagers(), environment()) };
};

bool hasSize (const ViewRect& rect, int width, int height)
{
    return rect.left == 0 && rect.top == 0 && rect.getWidth() == width && rect.getHeight() == height;
}

/** The editor's Options page, made the current tab as the user's click on it
    would (the tab component puts only its current page into the editor). */
OptionsView* optionsPageOf (LoginDialogJUCE& editor)
{
    auto* tabs = tabsOf (editor);
    if (tabs == nullptr)
        return nullptr;
    const auto index = tabs->getTabNames().indexOf ("Options");
    tabs->setCurrentTabIndex (index);
    return dynamic_cast<OptionsView*> (tabs->getTabContentComponent (index));
}

/** Presses the page's "Save Current Size" and returns the status line it then shows. */
juce::String saveCurrentSize (OptionsView& page)
{
    auto* button = dynamic_cast<juce::Button*> (page.findChildWithID ("saveSize"));
    auto* status = dynamic_cast<juce::Label*> (page.findChildWithID ("windowSizeStatus"));
    if (button == nullptr || status == nullptr)
        return "no such control";
    button->onClick();
    return status->getText();
}

TEST_P (EditorSizing, AttachedSizesTheComponentInLogicalPixelsAndAsksTheHostInItsOwn)
{
    EXPECT_EQ (editor->getWidth(), GetParam().logicalWidth);
    EXPECT_EQ (editor->getHeight(), GetParam().logicalHeight);
    ASSERT_EQ (frame.requests.size(), 1u);
    EXPECT_TRUE (hasSize (frame.requests.front(), 500, 700));
    EXPECT_TRUE (editor->isOnDesktop() && editor->isVisible());
}

TEST_P (EditorSizing, RepeatedHostRoundsKeepTheSize)
{
    // A host that reads the size back and hands it over again, as hosts do
    // after every resize: the editor must not shrink by the scale each time.
    for (int round = 0; round < 5; ++round)
    {
        ViewRect size;
        ASSERT_EQ (editor->getSize (&size), kResultOk);
        ASSERT_EQ (editor->onSize (&size), kResultOk);
        editor->applySavedWindowSize();
    }

    EXPECT_EQ (editor->getWidth(), GetParam().logicalWidth);
    EXPECT_EQ (editor->getHeight(), GetParam().logicalHeight);
    EXPECT_EQ (frame.requests.size(), 1u) << "the saved size already showed: no further requests";
}

TEST_P (EditorSizing, OnSizeFollowsTheHostWithoutChangingTheSavedSize)
{
    ViewRect grown (0, 0, 900, 600);
    ASSERT_EQ (editor->onSize (&grown), kResultOk);
    EXPECT_EQ (editor->getWidth(), GetParam().grownLogicalWidth);
    EXPECT_EQ (editor->getHeight(), GetParam().grownLogicalHeight);

    ViewRect size;
    ASSERT_EQ (editor->getSize (&size), kResultOk);
    EXPECT_TRUE (hasSize (size, 500, 700));
    EXPECT_EQ (frame.requests.size(), 1u) << "the host is not called back";
}

TEST_P (EditorSizing, ANewSavedSizeResizesTheEditorAndTheHostOnce)
{
    PluginSettings::windowWidth = 900;
    PluginSettings::windowHeight = 600;

    ViewRect size;
    ASSERT_EQ (editor->getSize (&size), kResultOk);
    EXPECT_TRUE (hasSize (size, 900, 600)) << "getSize reports the saved size before anything resized";

    editor->applySavedWindowSize();
    EXPECT_EQ (editor->getWidth(), GetParam().grownLogicalWidth);
    EXPECT_EQ (editor->getHeight(), GetParam().grownLogicalHeight);
    ASSERT_EQ (frame.requests.size(), 2u);
    EXPECT_TRUE (hasSize (frame.requests.back(), 900, 600));

    editor->applySavedWindowSize();
    EXPECT_EQ (frame.requests.size(), 2u);
}

TEST_P (EditorSizing, SaveCurrentSizeStoresTheHostsSizeAndLaterEditorsOpenAtIt)
{
    // The user makes the host's window 900 x 1200 and saves that size.
    ViewRect tall (0, 0, 900, 1200);
    ASSERT_EQ (editor->onSize (&tall), kResultOk);
    auto* page = optionsPageOf (*editor);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (saveCurrentSize (*page), "Saved (900x1200)");
    EXPECT_EQ (PluginSettings::windowWidth, 900);
    EXPECT_EQ (PluginSettings::windowHeight, 1200);
    EXPECT_TRUE (appData.root.getChildFile ("plugin_settings.txt").loadFileAsString()
                     .contains ("windowWidth:900\r\nwindowHeight:1200\r\n"));
    editor->removed();

    // Each later editor opens at the saved size; saving it there, unchanged,
    // stores the same size again instead of a smaller one.
    for (int opening = 1; opening <= 2; ++opening)
    {
        RecordingPlugFrame laterFrame;
        ViewRef later { new LoginDialogJUCE (getSharedOAuthManagers(), environment()) };
        ASSERT_EQ (later->setFrame (&laterFrame), kResultOk);
        ASSERT_EQ (later->attached (parent.getNativeHandle(), nativeWindowType()), kResultOk);

        EXPECT_EQ (later->getWidth(), GetParam().tallLogicalWidth) << "opening " << opening;
        EXPECT_EQ (later->getHeight(), GetParam().tallLogicalHeight) << "opening " << opening;
        ASSERT_FALSE (laterFrame.requests.empty());
        EXPECT_TRUE (hasSize (laterFrame.requests.front(), 900, 1200)) << "opening " << opening;

        auto* laterPage = optionsPageOf (*later);
        ASSERT_NE (laterPage, nullptr);
        EXPECT_EQ (saveCurrentSize (*laterPage), "Saved (900x1200)") << "opening " << opening;
        EXPECT_EQ (PluginSettings::windowWidth, 900) << "opening " << opening;
        EXPECT_EQ (PluginSettings::windowHeight, 1200) << "opening " << opening;
        later->removed();
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorSizing,
                          testing::Values (ScaleCase { 1.0, 500, 700, 900, 600, 900, 1200 },
                                           ScaleCase { 1.5, 333, 466, 600, 400, 600, 800 }),
                          [] (const auto& info) { return info.param.scale > 1.0 ? std::string ("At150Percent")
                                                                                 : std::string ("At100Percent"); });

//==============================================================================
TEST (EditorHostWindow, OnlyThisPlatformsWindowTypeIsSupported)
{
    ViewRef editor (makeEditor());

    EXPECT_EQ (editor->isPlatformTypeSupported (nativeWindowType()), kResultTrue);
    for (const auto* other : { "HWND", "hwnd", "X11EmbedWindowID", "NSView", "" })
    {
        if (std::string (other) == nativeWindowType())
            continue;
        EXPECT_EQ (editor->isPlatformTypeSupported (other), kResultFalse) << other;
    }
    EXPECT_EQ (editor->isPlatformTypeSupported (nullptr), kResultFalse);

    ParentWindow parent;
    const auto* wrongType = std::string (nativeWindowType()) == "HWND" ? "X11EmbedWindowID" : "HWND";
    EXPECT_EQ (editor->attached (parent.getNativeHandle(), wrongType), kResultFalse);
    EXPECT_EQ (editor->attached (nullptr, nativeWindowType()), kResultFalse);
    EXPECT_FALSE (editor->isOnDesktop());
}

TEST (EditorHostWindow, NullRectanglesAreRefused)
{
    ViewRef editor (makeEditor());
    EXPECT_EQ (editor->getSize (nullptr), kResultFalse);
    EXPECT_EQ (editor->onSize (nullptr), kResultFalse);
}

TEST (EditorHostWindow, InputTheEditorDoesNotUseIsLeftToTheHost)
{
    ViewRef editor (makeEditor());
    EXPECT_EQ (editor->onKeyDown (' ', 0, 0), kResultFalse);
    EXPECT_EQ (editor->onKeyUp (' ', 0, 0), kResultFalse);
    EXPECT_EQ (editor->onWheel (1.0f), kResultFalse);
    EXPECT_EQ (editor->canResize(), kResultTrue);
}

TEST (EditorHostWindow, RemovedAndAttachedAgainShowsTheSameEditor)
{
    ParentWindow parent;
    RecordingPlugFrame frame;
    ViewRef editor (makeEditor());

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ASSERT_EQ (editor->setFrame (&frame), kResultOk);
        ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), kResultOk);
        EXPECT_TRUE (editor->isOnDesktop());
        EXPECT_NE (editor->getPeer(), nullptr);
        EXPECT_TRUE (childNamed (*editor, "googleLoginButton")->isVisible());

        ASSERT_EQ (editor->removed(), kResultOk);
        EXPECT_FALSE (editor->isOnDesktop());
        EXPECT_EQ (editor->getPeer(), nullptr);
    }
    EXPECT_EQ (frame.requests.size(), 2u);
}

TEST (EditorHostWindow, SignedOutColumnSitsAThirdDownAndTheToggleTopRight)
{
    ParentWindow parent;
    RecordingPlugFrame frame;
    ViewRef editor (makeEditor());
    editor->setFrame (&frame);
    ASSERT_EQ (editor->attached (parent.getNativeHandle(), nativeWindowType()), kResultOk);

    // Four provider buttons and nothing else: a column of 269 starting at (700 - 269) / 3.
    struct Expected { juce::Component* widget; int y, height; };
    const Expected column[] {
        { labelWithText (*editor, "Quillmere"), 143, 40 },
        { labelWithText (*editor, "Sign in to access your files"), 193, 25 },
        { childNamed (*editor, "discordLoginButton"), 228, 40 },
        { childNamed (*editor, "githubLoginButton"), 276, 40 },
        { childNamed (*editor, "googleLoginButton"), 324, 40 },
        { childNamed (*editor, "microsoftLoginButton"), 372, 40 } };

    for (const auto& expected : column)
    {
        ASSERT_NE (expected.widget, nullptr);
        EXPECT_EQ (expected.widget->getBounds(), juce::Rectangle<int> (50, expected.y, 400, expected.height))
            << expected.widget->getName();
    }

    EXPECT_EQ (themeToggleOf (*editor)->getBounds(), juce::Rectangle<int> (460, 1, 28, 28));
    editor->removed();
}
} // namespace
} // namespace hostwindowtests
