/*
 * Draws the theme toggle on top of the parent's rounded background; the fill colour returned by
 * drawRoundedBackground is reused to punch the moon's cut-out. Glyph geometry comes from static
 * functions of the bounds alone, so it can be checked without painting.
 */
#include "ToggleLookAndFeel.h"

namespace
{
struct GlyphBox
{
    juce::Point<float> centre;
    float size;
};

GlyphBox glyphBoxFor (juce::Rectangle<int> localBounds) noexcept
{
    // On the 28 x 28 toggle the box is 16 x 16 centred at (14, 14); the size is clamped at zero
    // when a side is under 12 pixels.
    const auto box = localBounds.toFloat().reduced (6.0f);
    return { box.getCentre(), juce::jmax (0.0f, juce::jmin (box.getWidth(), box.getHeight())) };
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
}
} // namespace

ToggleLookAndFeel::ToggleLookAndFeel (float cornerRadius, bool drawOutline)
    : RoundedLookAndFeel (cornerRadius, drawOutline)
{
}

ToggleLookAndFeel::Moon ToggleLookAndFeel::getMoonFor (juce::Rectangle<int> localBounds) noexcept
{
    const auto box = glyphBoxFor (localBounds);
    // For size 16: radius 5.44, cut-out centre 1.904 to the right, cut-out radius 4.896, which
    // leaves a thin crescent on the left.
    const auto r = 0.34f * box.size;
    return { box.centre, r, { box.centre.x + 0.35f * r, box.centre.y }, 0.9f * r };
}

ToggleLookAndFeel::Sun ToggleLookAndFeel::getSunFor (juce::Rectangle<int> localBounds) noexcept
{
    const auto box = glyphBoxFor (localBounds);
    // For size 16: disc radius 4, rays from 5.6 to 8.
    const auto r = 0.25f * box.size;
    return { box.centre, r, 1.4f * r, 2.0f * r };
}

void ToggleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool, bool shouldDrawButtonAsDown)
{
    const auto background = drawRoundedBackground (g, button, shouldDrawButtonAsDown);
    const auto glyphColour = button.findColour (juce::TextButton::textColourOffId);
    const auto bounds = button.getLocalBounds();

    if (button.getToggleState())
    {
        const auto moon = getMoonFor (bounds);
        g.setColour (glyphColour);
        fillDisc (g, moon.centre, moon.radius);
        g.setColour (background);
        // Painting the cut-out in the fill colour keeps it matching the pressed or unpressed
        // background.
        fillDisc (g, moon.cutOutCentre, moon.cutOutRadius);
        return;
    }

    const auto sun = getSunFor (bounds);
    g.setColour (glyphColour);
    fillDisc (g, sun.centre, sun.radius);

    g.setColour (glyphColour.withAlpha (Sun::rayAlpha));
    for (int i = 0; i < Sun::rayCount; ++i)
    {
        // Angles step by a full turn over rayCount, 45 degrees for eight rays, starting at 0 on
        // the positive x axis.
        const auto angle = static_cast<float> (i) * juce::MathConstants<float>::twoPi / static_cast<float> (Sun::rayCount);
        const juce::Point<float> direction { std::cos (angle), std::sin (angle) };
        g.drawLine ({ sun.centre + direction * sun.rayStart, sun.centre + direction * sun.rayEnd }, Sun::rayThickness);
    }
}
