// The editor's theme: read from theme_state.txt when it is built, switched
// by its own toggle, and kept to that one editor.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace themetests
{
using namespace editortest;

namespace
{
// The backgrounds expectTheme compares by exact value, for the whole editor and for every tab; a
// change to the editor's palette has to change them too.
const juce::Colour darkBackground (0xFF2B2F33), lightBackground (0xFFD3D3D3);
const juce::Colour darkTabs (0xFF2A2A2A), lightTabs (0xFFF0F0F0);

// The file the editor reads when it is built and the toggle writes; each test deletes it first, so
// a file left by another test cannot pick the starting theme.
juce::File themeFile()
{
    return appDataFolder().getChildFile ("theme_state.txt");
}

// Checks the painted pixel at (10, 10), the toggle's state and each tab's colour; the ASSERT_NE on
// the tabs only leaves this helper, so the calling test goes on.
void expectTheme (LoginDialogJUCE& editor, bool dark)
{
    EXPECT_EQ (paintedColourAt (editor, 10, 10), dark ? darkBackground : lightBackground);
    EXPECT_EQ (themeToggleOf (editor)->getToggleState(), dark) << "the toggle shows the moon in the dark theme";

    auto* tabs = tabsOf (editor);
    ASSERT_NE (tabs, nullptr);
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        EXPECT_EQ (tabs->getTabBackgroundColour (i), dark ? darkTabs : lightTabs) << tabs->getTabNames()[i];
}

struct ThemeFileCase
{
    const char* name;
    const char* content;    // null: no file
    bool dark;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo (const ThemeFileCase& c, std::ostream* os) { *os << c.name; }

class EditorThemeFile : public testing::TestWithParam<ThemeFileCase> {};

TEST_P (EditorThemeFile, PicksTheThemeTheEditorIsBuiltWith)
{
    themeFile().deleteFile();
    if (GetParam().content != nullptr)
    {
        // The folder may not exist yet on a fresh machine, so it is created before the file is
        // written.
        ASSERT_TRUE (appDataFolder().createDirectory());
        ASSERT_TRUE (themeFile().replaceWithText (GetParam().content));
    }

    ViewRef editor (makeEditor());
    expectTheme (*editor, GetParam().dark);
    themeFile().deleteFile();
}

// " DARK\r\n" counts as dark, so the read text is trimmed and compared without case, while "dark
// mode" gives light, so the whole text must match; no file also gives light.
INSTANTIATE_TEST_SUITE_P (Files, EditorThemeFile,
                          testing::Values (ThemeFileCase { "Dark", "dark", true },
                                           ThemeFileCase { "DarkInCapitalsWithBlanks", " DARK\r\n", true },
                                           ThemeFileCase { "Light", "light", false },
                                           ThemeFileCase { "OtherWords", "dark mode", false },
                                           ThemeFileCase { "NoFile", nullptr, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (EditorTheme, TheToggleSwitchesOnlyItsOwnEditorAndSavesTheChoice)
{
    themeFile().deleteFile();
    ViewRef first (makeEditor());
    ViewRef second (makeEditor());

    themeToggleOf (*first)->triggerClick();
    // The choice is saved later, so the test pumps the message loop until the file reads exactly
    // "dark".
    ASSERT_TRUE (pumpUntil ([&] { return themeFile().loadFileAsString() == "dark"; }));
    expectTheme (*first, true);
    expectTheme (*second, false);

    // An editor opened now starts in the saved theme.
    {
        // Built only after the save and scoped so that it is gone before the second click.
        ViewRef third (makeEditor());
        expectTheme (*third, true);
    }

    themeToggleOf (*first)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return themeFile().loadFileAsString() == "light"; }));
    expectTheme (*first, false);
    themeFile().deleteFile();
}
} // namespace
} // namespace themetests
