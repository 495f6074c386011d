/*
 * Fills buttons that use this look and feel with a rounded rectangle through
 * drawRoundedBackground, which the override here calls and subclasses can call and then draw over;
 * the area and radius helpers are pure, so they can be computed without painting.
 */
#include "RoundedLookAndFeel.h"

namespace FileManagerUtils
{
RoundedLookAndFeel::RoundedLookAndFeel (float radius, bool outline)
    : cornerRadius (radius), drawOutline (outline)
{
}

juce::Rectangle<float> RoundedLookAndFeel::getBackgroundArea (juce::Rectangle<int> localBounds) noexcept
{
    const auto bounds = localBounds.toFloat();
    return { bounds.getX() + 1.0f,
             bounds.getY() + 1.0f,
             juce::jmax (0.0f, bounds.getWidth() - 2.0f),
             juce::jmax (0.0f, bounds.getHeight() - 2.0f) };
}

float RoundedLookAndFeel::getCornerRadiusFor (juce::Rectangle<float> backgroundArea) const noexcept
{
    // Capping at half the inset height turns short buttons into pills: a 30-pixel-high button
    // gives an area 28 high, so the radius is 14 even when cornerRadius is 20.
    return juce::jmin (backgroundArea.getHeight() * 0.5f, cornerRadius);
}

juce::Colour RoundedLookAndFeel::drawRoundedBackground (juce::Graphics& g, juce::Button& button, bool isButtonDown)
{
    const auto area = getBackgroundArea (button.getLocalBounds());
    const auto radius = getCornerRadiusFor (area);

    const auto fill = button.findColour (isButtonDown ? juce::TextButton::buttonOnColourId
                                                      : juce::TextButton::buttonColourId);
    g.setColour (fill);
    g.fillRoundedRectangle (area, radius);

    if (drawOutline)
    {
        g.setColour (juce::Colour (darkMode ? outlineColourDark : outlineColourLight));
        g.drawRoundedRectangle (area, radius, 1.0f);
    }

    return fill;
}

// The given background colour and the highlight flag are ignored: the fill comes from the button's
// own TextButton colour ids, chosen by the down flag alone.
void RoundedLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool shouldDrawButtonAsDown)
{
    drawRoundedBackground (g, button, shouldDrawButtonAsDown);
}
} // namespace FileManagerUtils
