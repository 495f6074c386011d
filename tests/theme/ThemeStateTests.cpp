/*
 * Checks how ThemeStateFile reads and writes theme_state.txt. The cases cover which contents
 * select dark, that reading a missing file creates nothing, that writing stores only the word and
 * creates a missing folder, and that a write blocked by a file returns false.
 */
#include "ThemeState.h"

#include "TestSupport.h"

namespace
{
struct ContentCase
{
    const char* name;
    const char* content;
    bool expectDark;
};

void PrintTo (const ContentCase& c, std::ostream* os) { *os << c.name; }

class ThemeStateReading : public testing::TestWithParam<ContentCase> {};
} // namespace

TEST_P (ThemeStateReading, OnlyTheWordDarkSelectsTheDarkTheme)
{
    TempFolder temp;
    // TempFolder does not create its root, so the case makes it before writing the state file.
    ASSERT_TRUE (temp.root.createDirectory());
    // The arguments mean no UTF-16, no header bytes, and no line-ending conversion, so a content
    // such as "\r\n" reaches the reader byte for byte.
    ASSERT_TRUE (temp.root.getChildFile ("theme_state.txt").replaceWithText (GetParam().content, false, false, nullptr));

    EXPECT_EQ (ThemeStateFile (temp.root).readIsDark(), GetParam().expectDark) << '"' << GetParam().content << '"';
}

// Blanks, tabs, line ends and letter case around the word are ignored. Anything other than the
// single word dark, including an empty file, reads as light.
INSTANTIATE_TEST_SUITE_P (Theme, ThemeStateReading, testing::Values (
    ContentCase { "Dark",                 "dark",       true },
    ContentCase { "CapitalsWithBlanks",   "  DARK\r\n", true },
    ContentCase { "TabAndLineEnd",        "\tDark\n",   true },
    ContentCase { "Light",                "light",      false },
    ContentCase { "TwoWords",             "dark mode",  false },
    ContentCase { "LongerWord",           "darkness",   false },
    ContentCase { "Empty",                "",           false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ThemeState, MissingFileGivesLightAndCreatesNothing)
{
    TempFolder temp;
    const ThemeStateFile state (temp.root.getChildFile ("quillmere"));

    EXPECT_FALSE (state.readIsDark());
    // Reading must not create the folder; TempFolder's root is never made in this case.
    EXPECT_FALSE (temp.root.exists());
}

TEST (ThemeState, SavedThemeIsRestoredAndTheFileHoldsOnlyTheWord)
{
    TempFolder temp;
    const auto folder = temp.root.getChildFile ("quillmere");   // missing: the first write creates it
    const ThemeStateFile state (folder);

    ASSERT_TRUE (state.write (true));
    EXPECT_TRUE (ThemeStateFile (folder).readIsDark());
    // Four bytes means exactly "dark", with no line ending.
    EXPECT_EQ (state.getFile().getSize(), 4);
    EXPECT_EQ (state.getFile().loadFileAsString(), "dark");

    ASSERT_TRUE (state.write (false));
    EXPECT_FALSE (ThemeStateFile (folder).readIsDark());
    EXPECT_EQ (state.getFile().loadFileAsString(), "light");
}

TEST (ThemeState, WriteIntoAFolderThatCannotExistFailsQuietly)
{
    TempFolder temp;
    // A plain file at the root path means the state's folder can never be created beneath it.
    ASSERT_TRUE (temp.root.replaceWithText ("a file where the folder should be"));

    EXPECT_FALSE (ThemeStateFile (temp.root).write (true));
    EXPECT_FALSE (ThemeStateFile (temp.root).readIsDark());
}
