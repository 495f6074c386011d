#pragma once

#include "RoundedLookAndFeel.h"

/** Draws the editor's theme toggle: the rounded background (a circle on the
    28 x 28 toggle with radius 14) with a crescent moon while the toggle is on
    (dark theme) or a sun while it is off (light theme), in the button's
    textColourOffId.

    The editor names it LoginDialogJUCE::ToggleLookAndFeel. Message thread
    only; must outlive the toggle that uses it. */
class ToggleLookAndFeel : public FileManagerUtils::RoundedLookAndFeel
{
public:
    ToggleLookAndFeel (float cornerRadius, bool drawOutline);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** A disc with a second disc of the background colour cut out of its right side. */
    struct Moon
    {
        juce::Point<float> centre;
        float radius;
        juce::Point<float> cutOutCentre;
        float cutOutRadius;
    };

    /** A disc with eight rays, the first along the positive x axis. */
    struct Sun
    {
        juce::Point<float> centre;
        float radius;
        float rayStart;     // distance of each ray's inner end from the centre
        float rayEnd;       // distance of its outer end
        static constexpr int rayCount = 8;
        static constexpr float rayThickness = 1.6f;
        static constexpr float rayAlpha = 0.9f;
    };

    /** Where the glyphs go for a button's local bounds: a box 6 pixels inside
        them, sized by its smaller side. */
    static Moon getMoonFor (juce::Rectangle<int> localBounds) noexcept;
    static Sun getSunFor (juce::Rectangle<int> localBounds) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleLookAndFeel)
};
