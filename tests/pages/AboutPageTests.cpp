/*
 * Tests the About page's version line and layout. An update notice is appended to the version line
 * with the server's version, kept free of control and bidi characters, and stays blue across a
 * theme change; clicking the notice opens nothing, while the feedback button opens an https
 * address recorded by HeldDialogs. Each test gets a fresh AboutView built on services around that
 * HeldDialogs. Clicks go through the window's peer, so the page must be on the desktop first, and
 * the layout test checks wrapping, vertical-only scrolling and stacked children.
 */
#include "AboutView.h"
#include "HeldDialogs.h"

#include "TestSupport.h"

namespace
{
/** A press and release of the left button over the middle of target, as the
    window system hands them to the window that shows it. */
void clickThroughTheWindow (juce::Component& window, juce::Component& target)
{
    // The peer exists only while the component is on the desktop; a failed ASSERT here returns
    // from this helper only, and the calling test goes on.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    // Checks the hit test first, so a component lying over the target cannot swallow the click
    // unnoticed.
    ASSERT_EQ (window.getComponentAt (at.roundToInt()), &target) << "the target shows under the pointer";

    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    // The release, 50 ms later with no button held, completes the click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 50);
}

// Searches direct children only, matching label text or button text, and returns the first match
// or nullptr.
juce::Component* childWithText (const juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return child;
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return child;
    }
    return nullptr;
}

/** Whether the viewport shows its vertical and its horizontal scroll bar. */
std::pair<bool, bool> shownScrollBars (const juce::Viewport& viewport)
{
    std::pair<bool, bool> shown { false, false };
    for (auto* child : viewport.getChildren())
        if (auto* bar = dynamic_cast<juce::ScrollBar*> (child); bar != nullptr && bar->isVisible())
            (bar->isVertical() ? shown.first : shown.second) = true;
    return shown;
}

class AboutPage : public testing::Test
{
protected:
    // The test keeps its own pointer to the HeldDialogs it hands the page, so it can read
    // openedUrls after a click.
    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    AboutView page { servicesWith (dialogs) };
};
} // namespace

TEST_F (AboutPage, UpdateNoticeJoinsTheVersionLineAndKeepsItsColourAcrossThemes)
{
    EXPECT_EQ (page.getVersionLine(), "Version 0.7.6.1");
    EXPECT_EQ (page.getVersionLineColour().getARGB(), 0xff555555u);

    page.setUpdateAvailable ("0.8.0");
    EXPECT_EQ (page.getVersionLine(), "Version 0.7.6.1  |  Update available: v0.8.0");
    EXPECT_EQ (page.getVersionLineColour().getARGB(), 0xff2196f3u);

    page.setTheme (true);
    EXPECT_EQ (page.getVersionLineColour().getARGB(), 0xff2196f3u);
    page.setUpdateAvailable ("0.9.1");
    EXPECT_EQ (page.getVersionLine(), "Version 0.7.6.1  |  Update available: v0.9.1");
}

TEST_F (AboutPage, TheServersLatestVersionReachesTheLineWithoutBidiOrControlCharacters)
{
    struct Case { const char* label; std::string sent; const char* shown; };
    // Each expected text drops the characters the label names, and for the invalid byte holds a
    // substitute character in its place.
    const Case cases[] {
        { "right-to-left override and a bell", "0.8.0\xe2\x80\xae" "1.0\x07", "0.8.01.0" },
        { "line break, escape and delete", "1.0\n\x1b[2J\x7f" "2", "1.0[2J2" },
        { "a byte that is not UTF-8", "1.\xff" "0", "1.\xef\xbf\xbd" "0" },
    };

    for (const auto& c : cases)
    {
        page.setUpdateAvailable (c.sent);
        EXPECT_EQ (page.getVersionLine(), "Version 0.7.6.1  |  Update available: v" + juce::String::fromUTF8 (c.shown))
            << c.label;
        EXPECT_EQ (page.getVersionLineColour().getARGB(), 0xff2196f3u) << c.label << ": still an update notice";
    }
}

TEST_F (AboutPage, TheUpdateNoticeIsALineOfTextAndOnlyTheFeedbackLinkOpensAnAddress)
{
    // Tall enough that the version line and feedback button both show without scrolling, so the
    // hit test in clickThroughTheWindow can find them.
    page.setSize (500, 1200);   // everything shows, nothing scrolls
    page.addToDesktop (0);
    page.setVisible (true);
    page.setUpdateAvailable ("0.8.0");

    auto* versionLine = dynamic_cast<juce::Label*> (childWithText (page.getContent(), page.getVersionLine()));
    ASSERT_NE (versionLine, nullptr);
    EXPECT_TRUE (versionLine->getMouseCursor() == juce::MouseCursor::NormalCursor) << "not a pointing hand";
    EXPECT_TRUE (versionLine->getTooltip().isEmpty());
    clickThroughTheWindow (page, *versionLine);
    EXPECT_TRUE (dialogs->openedUrls.empty()) << "the notice is not a link";

    auto* feedback = dynamic_cast<juce::Button*> (childWithText (page.getContent(), "Send Feedback (GitHub)"));
    ASSERT_NE (feedback, nullptr);
    clickThroughTheWindow (page, *feedback);
    ASSERT_EQ (dialogs->openedUrls.size(), 1u);
    EXPECT_TRUE (dialogs->openedUrls[0].startsWith ("https://"));
    page.removeFromDesktop();
}

TEST_F (AboutPage, ContentIsMeasuredScrollsVerticallyOnlyAndNeedsMoreThan40Pixels)
{
    page.setSize (40, 600);
    // At 40 pixels wide the content stays at height 0.
    EXPECT_EQ (page.getContent().getHeight(), 0);   // nothing laid out

    page.setSize (500, 300);
    const auto& content = page.getContent();
    EXPECT_EQ (content.getWidth(), 500);
    EXPECT_GT (content.getHeight(), 300);
    // The pair reads (vertical, horizontal): only the vertical bar shows.
    EXPECT_EQ (shownScrollBars (page.getViewport()), std::make_pair (true, false));

    // Narrower pages wrap the paragraphs onto more lines, so the content grows.
    const auto wideHeight = content.getHeight();
    page.setSize (260, 300);
    EXPECT_GT (content.getHeight(), wideHeight);
    EXPECT_EQ (shownScrollBars (page.getViewport()), std::make_pair (true, false));

    // Every wrapped text fits inside its label once wrapped there, and the
    // next item starts below it.
    int previousBottom = 0;
    for (auto* child : content.getChildren())
    {
        // Labels whose minimum horizontal scale is 1.0 never squash their text, so they are the
        // wrapped ones; each is wrapped again at its inner width and must fit its inner height.
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getMinimumHorizontalScale() == 1.0f)
        {
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
            juce::GlyphArrangement wrapped;
            wrapped.addJustifiedText (label->getFont(), label->getText(), 0.0f, 0.0f, static_cast<float> (area.getWidth()),
                                      juce::Justification::left);
            EXPECT_LE (wrapped.getBoundingBox (0, -1, true).getHeight(), static_cast<float> (area.getHeight())) << label->getText();
        }
        // Children are taken in order and each must start at or below the previous one's bottom,
        // so none overlap.
        EXPECT_GE (child->getY(), previousBottom);
        previousBottom = child->getBottom();
    }
    EXPECT_EQ (content.getHeight(), previousBottom + 12);   // a margin under the version line
}
