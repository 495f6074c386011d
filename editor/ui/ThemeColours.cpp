/*
 * Returns fixed colour tables for the dark and light themes and writes them onto buttons through
 * the four TextButton colour ids; the free functions at the end layer these, so the theme toggle
 * first takes the common button table and then its own.
 */
#include "ThemeColours.h"

namespace ThemeColours
{
ButtonColours forButton (bool dark) noexcept
{
    if (dark)
        return { juce::Colour (0xFF3A4046), juce::Colour (0xFF4A5158), juce::Colour (0xFFF0F0F0), juce::Colour (0xFFFFFFFF) };

    return { juce::Colour (0xFFF2F2F2), juce::Colour (0xFFE6E6E6), juce::Colour (0xFF1F2A30), juce::Colour (0xFF1F2A30) };
}

ButtonColours forThemeToggle (bool dark) noexcept
{
    if (dark)
        return { juce::Colour (0xFF2B2F33), juce::Colour (0xFF3B4248), juce::Colour (0xFFF0F0F0), juce::Colour (0xFFFFFFFF) };

    return { juce::Colour (0xFFE8E8E8), juce::Colour (0xFFDCDCDC), juce::Colour (0xFF1F2A30), juce::Colour (0xFF1F2A30) };
}

juce::Colour titleText (bool dark) noexcept    { return juce::Colour (dark ? 0xFFF0F0F0 : 0xFF1F2A30); }
juce::Colour subtitleText (bool dark) noexcept { return juce::Colour (dark ? 0xFFD8D8D8 : 0xFF1F2A30); }
juce::Colour tipsText (bool dark) noexcept     { return juce::Colour (dark ? 0xFFA8B1C3 : 0xFF808080); }
juce::Colour tabBackground (bool dark) noexcept { return juce::Colour (dark ? 0xFF2A2A2A : 0xFFF0F0F0); }

// Only these four ids are touched, so a button of any kind keeps its other colours; a later apply
// replaces all four at once.
void apply (juce::Button& button, const ButtonColours& colours)
{
    button.setColour (juce::TextButton::buttonColourId, colours.button);
    button.setColour (juce::TextButton::buttonOnColourId, colours.buttonOn);
    button.setColour (juce::TextButton::textColourOffId, colours.textOff);
    button.setColour (juce::TextButton::textColourOnId, colours.textOn);
}
} // namespace ThemeColours

void applyButtonTheme (juce::Button& button, bool dark)
{
    ThemeColours::apply (button, ThemeColours::forButton (dark));
}

void applyThemeToggleColours (juce::Button& button, bool dark)
{
    // Order matters here: both calls set the same four ids, so whichever runs last decides them,
    // and that is the toggle's own table.
    applyButtonTheme (button, dark);
    ThemeColours::apply (button, ThemeColours::forThemeToggle (dark));
}
