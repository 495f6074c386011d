#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A sign-in button: an optional 18 x 18 icon followed by bold text on a
    rounded background.

    The owner assigns text and icon and repaints; the base class's button text
    is not used. Colours are read with juce::TextButton's colour ids, so the
    owner themes it like any text button. Message thread only. */
class IconTextButton : public juce::Button
{
public:
    explicit IconTextButton (const juce::String& componentName);

    /** The label drawn on the button; empty at construction. */
    juce::String text;

    /** Drawn to the left of the text when valid; null at construction. */
    juce::Image icon;

    static constexpr int iconSize = 18;
    static constexpr int padding = 14;

    /** Where the icon is drawn: x 14, vertically centred, 18 x 18. */
    juce::Rectangle<int> getIconArea() const noexcept;

    /** Where the text is drawn: from 14 (42 with a valid icon) to 14 pixels
        before the right edge, over the full height. */
    juce::Rectangle<int> getTextArea() const noexcept;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconTextButton)
};
