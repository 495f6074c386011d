#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace FileManagerUtils
{
/** Buttons drawn as rounded rectangles, shared by the editor and the file page.

    The background is the button's bounds less one pixel on every side, with
    the corner radius capped at half that height; it takes the button's
    buttonOnColourId while held down and buttonColourId otherwise (there is no
    hover colour). An optional one-pixel outline follows the owner's theme.

    Message thread only. Must outlive every button that uses it: owners detach
    their buttons before destroying it. */
class RoundedLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RoundedLookAndFeel (float cornerRadius, bool drawOutline);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The area the background fills: the bounds less one pixel on every side,
        never negative in size. */
    static juce::Rectangle<float> getBackgroundArea (juce::Rectangle<int> localBounds) noexcept;

    /** The corner radius drawn on that area. */
    float getCornerRadiusFor (juce::Rectangle<float> backgroundArea) const noexcept;

    /** Picks the outline colour only. The owner keeps it in step with its theme;
        false at construction. */
    bool darkMode = false;

    static constexpr juce::uint32 outlineColourDark  = 0xFF4A5157;
    static constexpr juce::uint32 outlineColourLight = 0xFFD7D7D7;

protected:
    /** Draws the background and outline; returns the colour the area was filled
        with, so a subclass can cut shapes out of it. */
    juce::Colour drawRoundedBackground (juce::Graphics&, juce::Button&, bool isButtonDown);

private:
    const float cornerRadius;
    const bool drawOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedLookAndFeel)
};
} // namespace FileManagerUtils
