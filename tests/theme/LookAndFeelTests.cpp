/*
 * Draws buttons through RoundedLookAndFeel, ToggleLookAndFeel and IconTextButton into off-screen
 * images, then checks their geometry helpers and pixel colours. drawBackground paints only the
 * background into a transparent image of the button's size, so any pixel the look-and-feel leaves
 * alone keeps alpha 0. Colour checks go through coloursMatch with a small per-channel tolerance,
 * because antialiasing blends the edges.
 */
#include "IconTextButton.h"
#include "RoundedLookAndFeel.h"
#include "ToggleLookAndFeel.h"

#include "TestSupport.h"

namespace
{
// Distinct pure colours make each painted region recognisable from a single pixel.
const juce::Colour fill { 0xFFFF0000 };
const juce::Colour fillDown { 0xFF0000FF };
const juce::Colour glyph { 0xFFFFFFFF };
const juce::Colour black { 0xFF000000 };

/** Draws a button's background with a look-and-feel into a clear image. */
juce::Image drawBackground (juce::LookAndFeel& lookAndFeel, juce::Button& button, bool down)
{
    // The true argument clears the image, so untouched pixels stay fully transparent.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // The highlighted flag is always false here; only down varies.
    lookAndFeel.drawButtonBackground (g, button, fill, false, down);
    return image;
}

// Drops alpha, so a partly covered antialiased pixel can be compared with a solid colour.
juce::Colour opaque (juce::Colour c) { return c.withAlpha (1.0f); }
} // namespace

//==============================================================================
TEST (RoundedLookAndFeel, CornerRadiusIsCappedAtHalfTheShrunkHeight)
{
    const FileManagerUtils::RoundedLookAndFeel lookAndFeel (14.0f, false);

    struct Case { int height; float radius; };
    // The area shrinks by 1 px on every side. Height 40 gives 38, half of which is 19, so the
    // requested 14 stands. Height 20 gives 18, half 9, so the radius is 9. Height 2 gives 0, so
    // the radius is 0.
    for (const auto c : { Case { 40, 14.0f }, Case { 20, 9.0f }, Case { 2, 0.0f } })
    {
        const auto area = FileManagerUtils::RoundedLookAndFeel::getBackgroundArea ({ 0, 0, 100, c.height });
        EXPECT_FLOAT_EQ (lookAndFeel.getCornerRadiusFor (area), c.radius) << "height " << c.height;
    }

    EXPECT_EQ (FileManagerUtils::RoundedLookAndFeel::getBackgroundArea ({ 0, 0, 100, 40 }),
               (juce::Rectangle<float> (1.0f, 1.0f, 98.0f, 38.0f)));
    // Bounds of 1x1 lose a pixel on each side, which leaves an empty area.
    EXPECT_TRUE (FileManagerUtils::RoundedLookAndFeel::getBackgroundArea ({ 0, 0, 1, 1 }).isEmpty());
}

TEST (RoundedLookAndFeel, FillsWithTheOnColourOnlyWhileHeldDown)
{
    FileManagerUtils::RoundedLookAndFeel lookAndFeel (14.0f, false);
    juce::TextButton button;
    button.setSize (60, 40);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fillDown);

    // The centre pixel (30, 20) lies well inside the rounded fill, away from the corners.
    EXPECT_TRUE (coloursMatch (drawBackground (lookAndFeel, button, false).getPixelAt (30, 20), fill));
    EXPECT_TRUE (coloursMatch (drawBackground (lookAndFeel, button, true).getPixelAt (30, 20), fillDown));

    // The pixel ring outside the shrunk area stays clear without an outline.
    EXPECT_EQ (drawBackground (lookAndFeel, button, false).getPixelAt (30, 0).getAlpha(), 0);
}

TEST (RoundedLookAndFeel, OutlineColourFollowsTheDarkFlag)
{
    // darkMode is set directly before each draw, so one instance draws both outline colours.
    FileManagerUtils::RoundedLookAndFeel lookAndFeel (11.0f, true);
    juce::TextButton button;
    button.setSize (60, 40);
    button.setColour (juce::TextButton::buttonColourId, fill);

    // The one-pixel outline straddles the area's top edge; the row above the
    // fill shows only the outline.
    lookAndFeel.darkMode = true;
    const auto dark = drawBackground (lookAndFeel, button, false).getPixelAt (30, 0);
    lookAndFeel.darkMode = false;
    const auto light = drawBackground (lookAndFeel, button, false).getPixelAt (30, 0);

    EXPECT_GT (dark.getAlpha(), 0);
    // opaque removes the reduced alpha of the half-covered outline pixel, and tolerance 4 absorbs
    // the blending that remains.
    EXPECT_TRUE (coloursMatch (opaque (dark), juce::Colour (0xFF4A5157), 4)) << dark.toDisplayString (true);
    EXPECT_TRUE (coloursMatch (opaque (light), juce::Colour (0xFFD7D7D7), 4)) << light.toDisplayString (true);
}

//==============================================================================
TEST (ToggleLookAndFeel, GlyphGeometryOnTheTwentyEightPixelToggle)
{
    const juce::Rectangle<int> bounds (0, 0, 28, 28);

    // In a 28 px toggle the sun has radius 4, and its rays run from 1.4 × 4 = 5.6 to 2 × 4 = 8
    // from the centre.
    const auto sun = ToggleLookAndFeel::getSunFor (bounds);
    EXPECT_EQ (sun.centre, juce::Point<float> (14.0f, 14.0f));
    EXPECT_FLOAT_EQ (sun.radius, 4.0f);
    EXPECT_FLOAT_EQ (sun.rayStart, 5.6f);
    EXPECT_FLOAT_EQ (sun.rayEnd, 8.0f);

    // The moon has radius 5.44. Its cut-out has radius 0.9 × 5.44 = 4.896, and its centre sits
    // 0.35 × 5.44 = 1.904 to the right on the same row.
    const auto moon = ToggleLookAndFeel::getMoonFor (bounds);
    EXPECT_EQ (moon.centre, juce::Point<float> (14.0f, 14.0f));
    EXPECT_FLOAT_EQ (moon.radius, 5.44f);
    EXPECT_FLOAT_EQ (moon.cutOutRadius, 4.896f);
    EXPECT_FLOAT_EQ (moon.cutOutCentre.x - moon.centre.x, 1.904f);
    EXPECT_FLOAT_EQ (moon.cutOutCentre.y, 14.0f);

    // A toggle smaller than its margins draws nothing rather than a negative size.
    EXPECT_FLOAT_EQ (ToggleLookAndFeel::getSunFor ({ 0, 0, 10, 10 }).radius, 0.0f);
}

TEST (ToggleLookAndFeel, DrawsAMoonWhenOnAndASunWhenOff)
{
    ToggleLookAndFeel lookAndFeel (14.0f, false);
    juce::TextButton toggle;
    toggle.setSize (28, 28);
    toggle.setColour (juce::TextButton::buttonColourId, black);
    toggle.setColour (juce::TextButton::textColourOffId, glyph);

    toggle.setToggleState (true, juce::dontSendNotification);
    auto image = drawBackground (lookAndFeel, toggle, false);
    // The moon spans x 8.56 to 19.44, and the cut-out centred at 15.904 starts at 11.008. So x 9
    // shows the bare disc and x 16 falls inside the cut-out.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (9, 14), glyph)) << "moon disc, left of the cut-out";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (16, 14), black)) << "cut-out in the background colour";

    toggle.setToggleState (false, juce::dontSendNotification);
    image = drawBackground (lookAndFeel, toggle, false);
    // The sun disc of radius 4 around x 14 covers x 16. At x 20 the point is 6 px out, between
    // rayStart 5.6 and rayEnd 8, on the horizontal ray.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (16, 14), glyph)) << "sun disc";
    EXPECT_GT (image.getPixelAt (20, 14).getBrightness(), 0.5f) << "ray along the x axis";
    // Tolerance 40 leaves room for antialiased ray edges spilling near this off-axis point.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 16), black, 40)) << "between two rays";
}

//==============================================================================
namespace
{
// Makes paintButton public, so a test can call it with chosen highlight and down flags.
struct PaintableIconButton : IconTextButton
{
    using IconTextButton::IconTextButton;
    using IconTextButton::paintButton;
};

juce::Image solidIcon (juce::Colour colour)
{
    // 18x18 matches the icon area that the layout test expects.
    juce::Image icon (juce::Image::ARGB, 18, 18, false);
    icon.clear (icon.getBounds(), colour);
    return icon;
}
} // namespace

TEST (IconTextButton, TextMovesRightOnlyForAValidIcon)
{
    IconTextButton button ("googleLoginButton");
    button.setSize (400, 40);
    EXPECT_EQ (button.getName(), "googleLoginButton");
    // Without an icon, the text area is the bounds less 14 px on each side: 400 - 28 = 372.
    EXPECT_EQ (button.getTextArea(), (juce::Rectangle<int> (14, 0, 372, 40)));

    button.icon = solidIcon (juce::Colours::green);
    // The icon sits 14 px in and is centred vertically: (40 - 18) / 2 = 11.
    EXPECT_EQ (button.getIconArea(), (juce::Rectangle<int> (14, 11, 18, 18)));
    // The text then starts after the icon and a 10 px gap: 14 + 18 + 10 = 42. It ends at 386, so
    // its width is 344.
    EXPECT_EQ (button.getTextArea(), (juce::Rectangle<int> (42, 0, 344, 40)));

    // At height 41, (41 - 18) / 2 = 11.5 rounds down to 11. At width 30 the text would end at 16,
    // before its start at 42, so its width becomes 0 rather than negative.
    button.setSize (30, 41);
    EXPECT_EQ (button.getIconArea().getY(), 11);
    EXPECT_EQ (button.getTextArea().getWidth(), 0);
}

TEST (IconTextButton, PaintsTheOnColourWhenHoveredOrHeldAndDrawsTheIcon)
{
    PaintableIconButton button ("discordLoginButton");
    button.setSize (400, 40);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fillDown);
    button.icon = solidIcon (juce::Colours::lime);

    struct Case { bool highlighted, down; juce::Colour expected; };
    // Hover alone and press alone each switch to the on colour. The pixel (393, 20) is near the
    // right edge at mid height, away from the icon.
    for (const auto c : { Case { false, false, fill }, Case { true, false, fillDown }, Case { false, true, fillDown } })
    {
        juce::Image image (juce::Image::ARGB, 400, 40, true);
        juce::Graphics g (image);
        button.paintButton (g, c.highlighted, c.down);

        EXPECT_TRUE (coloursMatch (image.getPixelAt (393, 20), c.expected)) << c.highlighted << c.down;
        // (23, 20) lies inside the icon area, x 14 to 32 and y 11 to 29, so it shows the icon's
        // lime in every state.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (23, 20), juce::Colours::lime));
    }
}
