/*
 * Builds the scrolling About page. The constructor makes one label pair per entry of the section
 * table, plus the title, tagline, link, support and version lines. Every label goes into a content
 * component that the viewport scrolls. layoutContent stacks them from top to bottom, measures each
 * wrapped paragraph's height, and then sizes the content so the viewport knows how far to scroll.
 * applyThemeColours recolours everything whenever the theme changes or an update notice arrives.
 */
#include "AboutView.h"

#include "DisplayText.h"
#include "PageServices.h"
#include "PluginVersion.h"

using quillmere::pluginVersion;

namespace
{
// Text colour of the version line, used only once setUpdateAvailable has stored a version.
constexpr juce::uint32 updateNoticeColour = 0xff2196f3;

// The maker's own addresses.
constexpr const char* feedbackUrl = "https://github.com/quillmere/quillmere-feedback/issues";
constexpr const char* supportEmail = "support@quillmere.com";

struct SectionText
{
    const char* heading;
    const char* paragraph;
};

// Each entry becomes one heading and one paragraph, laid out in the order given here.
const SectionText sectionTexts[] = {
    { "Files", "Upload, download, and organise files in your Personal and Shared storage. "
               "Drag and drop files or right-click for more options." },
    { "QuickShare", "Create a temporary web link to your folders. Anyone with the link can download files via webpage, "
                    "or also upload if given read-write permissions." },
    { "Projects", "Create a project and invite collaborators by email. Members can upload and download files in the "
                  "shared project folder via Quillmere plugin." },
    { "Plans", "Free:\n"
               "  200 MB storage, 1 project, 1 collaborator\n"
               "  1 QuickShare, 50 MB web upload\n"
               "Starter:\n"
               "  5 GB storage, 10 projects, 5 collaborators\n"
               "  10 QuickShares, 250 MB web upload\n"
               "Pro:\n"
               "  50 GB storage, unlimited projects, 10 collaborators\n"
               "  Unlimited QuickShares, 500 MB web upload" },
    { "Licenses & Credits", "JUCE by JUCE (Focusrite Group) - GPLv3 / Commercial\n"
                            "VST3 SDK by Steinberg Media Technologies - GPLv3 / Proprietary\n"
                            "Azure SDK for C++ by Microsoft - MIT License\n"
                            "OpenSSL by The OpenSSL Project - Apache 2.0\n"
                            "Azure Functions by Microsoft - backend infrastructure\n"
                            "PostgreSQL by The PostgreSQL Global Development Group - PostgreSQL License" },
    { "Account Deletion", "Deleting your account permanently removes all your data, including uploaded files, projects, "
                          "and collaborator links. This cannot be undone." },
};

// dontSendNotification keeps setting the text from calling any label listeners.
void setUpText (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (justification);
}

/** Long texts wrap instead of being squashed. */
void keepFullWidth (juce::Label& label)
{
    label.setMinimumHorizontalScale (1.0f);
}

// Used for the initial version line and as the start of the update notice. Each notice therefore
// rebuilds the whole line rather than appending to the previous one.
juce::String plainVersionLine()
{
    return juce::String ("Version ") + pluginVersion;
}
} // namespace

AboutView::AboutView (const PageServices& services)
    : dialogs (services.dialogs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    viewport.setScrollBarsShown (true, false);
    // The false argument means the viewport never deletes the content, which is a member of this
    // class.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);

    setUpText (titleLabel, "Quillmere", juce::Font (20.0f, juce::Font::bold), juce::Justification::centred);
    setUpText (taglineLabel,
               "Share files directly from your DAW with collaborators.\n"
               "Built to make DAW file sharing simple, no matter what DAW you use.",
               juce::Font (13.0f), juce::Justification::centred);
    keepFullWidth (taglineLabel);
    content.addAndMakeVisible (titleLabel);
    content.addAndMakeVisible (taglineLabel);

    for (const auto& text : sectionTexts)
    {
        // The labels sit behind unique_ptrs so that their addresses stay fixed when the vector
        // reallocates; content keeps pointers to them.
        Section section { std::make_unique<juce::Label>(), std::make_unique<juce::Label>() };
        setUpText (*section.heading, text.heading, juce::Font (13.0f, juce::Font::bold), juce::Justification::centredLeft);
        setUpText (*section.paragraph, text.paragraph, juce::Font (12.5f), juce::Justification::centredLeft);
        keepFullWidth (*section.paragraph);
        content.addAndMakeVisible (*section.heading);
        content.addAndMakeVisible (*section.paragraph);
        sections.push_back (std::move (section));
    }

    // The link opens through the dialog service, not by itself, so every
    // address the editor opens goes one way.
    feedbackLink.setButtonText ("Send Feedback (GitHub)");
    feedbackLink.setFont (juce::Font (13.0f), false, juce::Justification::centred);
    feedbackLink.setTooltip (feedbackUrl);
    // When no dialog service was given, a click does nothing.
    feedbackLink.onClick = [this]
    {
        if (dialogs != nullptr)
            dialogs->openUrl (feedbackUrl);
    };
    content.addAndMakeVisible (feedbackLink);

    setUpText (supportLabel, juce::String ("Or email: ") + supportEmail, juce::Font (12.5f), juce::Justification::centred);
    keepFullWidth (supportLabel);
    content.addAndMakeVisible (supportLabel);

    setUpText (versionLabel, plainVersionLine(), juce::Font (12.0f), juce::Justification::centred);
    content.addAndMakeVisible (versionLabel);

    // Runs after every section exists, so that the loop in applyThemeColours colours them all.
    applyThemeColours();
}

AboutView::~AboutView()
{
    // Members are destroyed in reverse order, so content goes before the viewport. Detaching it
    // here keeps the viewport from holding a pointer to a destroyed component.
    viewport.setViewedComponent (nullptr, false);
}

void AboutView::setTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
}

void AboutView::setUpdateAvailable (const std::string& version)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The version comes from the server: cleaned like every server text, so
    // no bidi or control character can reorder or hide the line around it.
    latestVersion = version;
    // The raw string is kept in latestVersion, which is what applyThemeColours checks; only the
    // cleaned copy is displayed.
    const auto shownVersion = juce::String::fromUTF8 (listing::cleanForDisplay (latestVersion).c_str());
    versionLabel.setText (plainVersionLine() + "  |  Update available: v" + shownVersion, juce::dontSendNotification);
    applyThemeColours();
    layoutContent();
}

void AboutView::applyThemeColours()
{
    // Picks the dark or the light value of each pair according to the current theme.
    const auto colour = [this] (juce::uint32 dark, juce::uint32 light) { return juce::Colour (darkMode ? dark : light); };
    const auto paragraphColour = colour (0xffd3d3d3, 0xff555555);
    const auto headingColour = colour (0xff90caf9, 0xff1565c0);

    titleLabel.setColour (juce::Label::textColourId, colour (0xffffffff, 0xff000000));
    for (auto* label : { &taglineLabel, &supportLabel })
        label->setColour (juce::Label::textColourId, paragraphColour);

    for (auto& section : sections)
    {
        section.heading->setColour (juce::Label::textColourId, headingColour);
        section.paragraph->setColour (juce::Label::textColourId, paragraphColour);
    }

    feedbackLink.setColour (juce::HyperlinkButton::textColourId, headingColour);
    // The notice colour applies only after setUpdateAvailable has stored a version.
    versionLabel.setColour (juce::Label::textColourId, latestVersion.empty() ? paragraphColour : juce::Colour (updateNoticeColour));
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, colour (0xff1e1e1e, 0xffffffff));

    repaint();
}

int AboutView::paragraphHeight (const juce::Label& label, int width)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (label.getText(), label.getFont());

    // Wrapped where the label will wrap it: inside its border, which is
    // narrower than its bounds. Measured at the full width, a paragraph
    // could need one line more than its height allows and lose its end.
    juce::TextLayout layout;
    // jmax keeps the layout width at 1 or more when the label is narrower than its left and right
    // borders.
    layout.createLayout (text, static_cast<float> (juce::jmax (1, width - label.getBorderSize().getLeftAndRight())));
    // Example: a layout height of 37.2 rounds up to 38, and adding 4 gives 42.
    return static_cast<int> (std::ceil (layout.getHeight())) + 4;
}

void AboutView::layoutContent()
{
    const auto fullWidth = viewport.getWidth();
    // Leaves a 20-pixel margin on each side. Before the viewport has any width, the method returns
    // and the earlier bounds stay.
    const auto w = fullWidth - 40;
    if (w <= 0)
        return;

    titleLabel.setBounds (20, 8, w, 28);
    taglineLabel.setBounds (20, 44, w, paragraphHeight (taglineLabel, w));
    auto y = taglineLabel.getBottom();

    for (auto& section : sections)
    {
        // Each heading starts 12 pixels below the previous block. Its paragraph starts 32 pixels
        // below, which leaves 2 pixels under the 18-pixel heading.
        section.heading->setBounds (20, y + 12, w, 18);
        section.paragraph->setBounds (20, y + 32, w, paragraphHeight (*section.paragraph, w));
        y = section.paragraph->getBottom();
    }

    // Fixing the height first lets changeWidthToFitText keep 24 and set only the width. The link
    // is then centred on the full viewport width.
    feedbackLink.setSize (200, 24);
    feedbackLink.changeWidthToFitText();
    feedbackLink.setBounds ((fullWidth - feedbackLink.getWidth()) / 2, y + 32, feedbackLink.getWidth(), 24);

    // The link ends at y + 56, so the support text starts 4 pixels below it.
    supportLabel.setBounds (20, y + 60, w, paragraphHeight (supportLabel, w));
    versionLabel.setBounds (20, supportLabel.getBottom() + 16, w, 20);

    // The extra 48 pixels fit the version line (16 gap plus 20 height) and a 12-pixel bottom
    // margin.
    content.setSize (fullWidth, supportLabel.getBottom() + 48);
}

void AboutView::paint (juce::Graphics& g)
{
    // The same two values are used for the scroll bar background in applyThemeColours.
    g.fillAll (juce::Colour (darkMode ? 0xff1e1e1e : 0xffffffff));
}

void AboutView::resized()
{
    // The viewport fills the page, and layoutContent takes its width from the viewport.
    viewport.setBounds (getLocalBounds());
    layoutContent();
}
