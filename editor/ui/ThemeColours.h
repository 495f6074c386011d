#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The fixed colours of the editor's own widgets in the dark and light themes.
    Pages keep their own tables; these are the sign-in screen's, the theme
    toggle's and the tab bar's. */
namespace ThemeColours
{
/** The four juce::TextButton colours one button takes. */
struct ButtonColours
{
    juce::Colour button;      // buttonColourId
    juce::Colour buttonOn;    // buttonOnColourId
    juce::Colour textOff;     // textColourOffId
    juce::Colour textOn;      // textColourOnId
};

/** The sign-in buttons, "Try again" and the toggle before its own colours. */
ButtonColours forButton (bool dark) noexcept;

/** The theme toggle, applied after forButton. */
ButtonColours forThemeToggle (bool dark) noexcept;

juce::Colour titleText (bool dark) noexcept;
juce::Colour subtitleText (bool dark) noexcept;
juce::Colour tipsText (bool dark) noexcept;

/** The background of every tab of the page frame. */
juce::Colour tabBackground (bool dark) noexcept;

/** Sets the four colours on a button of any kind. */
void apply (juce::Button&, const ButtonColours&);
} // namespace ThemeColours

/** Gives one button the sign-in screen's button colours for the theme. */
void applyButtonTheme (juce::Button&, bool dark);

/** Gives the theme toggle its button colours and then its own. */
void applyThemeToggleColours (juce::Button&, bool dark);
