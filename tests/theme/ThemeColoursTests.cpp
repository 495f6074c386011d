/*
 * Checks the exact ARGB values the theme helpers set. One parameterised case per button kind and
 * theme covers the four TextButton colour ids. A table of label and tab colour functions is then
 * checked in both themes.
 */
#include "ThemeColours.h"

#include "TestSupport.h"

namespace
{
struct ButtonCase
{
    // name becomes the suffix of the generated test name, and it is also what PrintTo prints.
    const char* name;
    bool dark;
    bool isToggle;
    juce::uint32 button, buttonOn, textOff, textOn;
};

// Lets gtest report a failing parameter by its name rather than as raw bytes.
void PrintTo (const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ButtonColourTable : public testing::TestWithParam<ButtonCase> {};
} // namespace

TEST_P (ButtonColourTable, SetsEachOfTheFourColourIds)
{
    const auto& c = GetParam();
    juce::TextButton button;

    // isToggle picks which of the two theme functions is under test for this row.
    if (c.isToggle)
        applyThemeToggleColours (button, c.dark);
    else
        applyButtonTheme (button, c.dark);

    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), c.button);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), c.buttonOn);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), c.textOff);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), c.textOn);
}

INSTANTIATE_TEST_SUITE_P (Theme, ButtonColourTable, testing::Values (
    ButtonCase { "SignInDark",   true,  false, 0xFF3A4046, 0xFF4A5158, 0xFFF0F0F0, 0xFFFFFFFF },
    ButtonCase { "SignInLight",  false, false, 0xFFF2F2F2, 0xFFE6E6E6, 0xFF1F2A30, 0xFF1F2A30 },
    ButtonCase { "ToggleDark",   true,  true,  0xFF2B2F33, 0xFF3B4248, 0xFFF0F0F0, 0xFFFFFFFF },
    ButtonCase { "ToggleLight",  false, true,  0xFFE8E8E8, 0xFFDCDCDC, 0xFF1F2A30, 0xFF1F2A30 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ThemeColours, LabelsAndTabsFollowTheTheme)
{
    // Each row holds a plain function pointer, so every colour helper must be a free or static
    // noexcept function taking the dark flag.
    struct Case { juce::Colour (*colour) (bool) noexcept; juce::uint32 dark, light; };
    const Case cases[] = {
        { ThemeColours::titleText,     0xFFF0F0F0, 0xFF1F2A30 },
        { ThemeColours::subtitleText,  0xFFD8D8D8, 0xFF1F2A30 },
        { ThemeColours::tipsText,      0xFFA8B1C3, 0xFF808080 },
        { ThemeColours::tabBackground, 0xFF2A2A2A, 0xFFF0F0F0 },
    };

    // Every helper is called with both true and false, so a swapped pair of colours fails both
    // checks.
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.colour (true).getARGB(), c.dark);
        EXPECT_EQ (c.colour (false).getARGB(), c.light);
    }
}
