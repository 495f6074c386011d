/*
 * Paints a sign-in button from its own public text and icon fields, not the base button's text;
 * paintButton places both through the two area getters, so the layout checked by callers is the
 * one drawn.
 */
#include "IconTextButton.h"

IconTextButton::IconTextButton (const juce::String& componentName)
    : juce::Button (componentName)
{
}

juce::Rectangle<int> IconTextButton::getIconArea() const noexcept
{
    return { padding, (getHeight() - iconSize) / 2, iconSize, iconSize };
}

juce::Rectangle<int> IconTextButton::getTextArea() const noexcept
{
    // With a valid icon the text starts after padding, icon and a 10-pixel gap: 14 + 18 + 10 = 42;
    // the width is clamped so a narrow button gets an empty text area instead of a negative one.
    const auto left = icon.isValid() ? padding + iconSize + 10 : padding;
    return { left, 0, juce::jmax (0, getWidth() - padding - left), getHeight() };
}

void IconTextButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Hover and press share the on colour, so a highlighted button looks the same as a held one.
    const auto pressedLook = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;
    g.setColour (findColour (pressedLook ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    if (icon.isValid())
        g.drawImage (icon, getIconArea().toFloat(), juce::RectanglePlacement::centred);

    g.setColour (findColour (juce::TextButton::textColourOffId));
    g.setFont (juce::Font (15.5f, juce::Font::bold));
    g.drawFittedText (text, getTextArea(), juce::Justification::centredLeft, 1);
}
