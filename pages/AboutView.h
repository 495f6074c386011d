#pragma once

#include "DialogService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

struct PageServices;

/** The "About" tab: a scrolling page of fixed texts (what the plug-in does,
    its plans, credits, what account deletion means, feedback and support)
    and the version line, which turns into an update notice once the editor
    learns of a newer version; the notice is text only. The feedback link
    opens the maker's issue tracker through the editor's dialog service.

    It makes no requests and has no asynchronous work. Owned by the editor's
    tab component; message thread only. */
class AboutView : public juce::Component
{
public:
    /** Keeps the services' dialog service, for the feedback link. */
    explicit AboutView (const PageServices& services);
    ~AboutView() override;

    void setTheme (bool dark);

    /** Adds the notice of a newer version to the version line; a later call
        replaces it. */
    void setUpdateAvailable (const std::string& latestVersion);

    juce::String getVersionLine() const { return versionLabel.getText(); }
    juce::Colour getVersionLineColour() const { return versionLabel.findColour (juce::Label::textColourId); }

    /** The viewport and the component it scrolls, for tests. */
    const juce::Viewport& getViewport() const noexcept { return viewport; }
    const juce::Component& getContent() const noexcept { return content; }

    /** Height of a label's text wrapped at width (less the label's own
        border), plus 4 pixels of air. */
    static int paragraphHeight (const juce::Label& label, int width);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Section
    {
        std::unique_ptr<juce::Label> heading, paragraph;
    };

    void layoutContent();
    void applyThemeColours();

    std::shared_ptr<ui::DialogService> dialogs;
    std::string latestVersion;
    bool darkMode = false;

    juce::Viewport viewport;
    juce::Component content;   // owned here; the viewport only shows it

    juce::Label titleLabel, taglineLabel;
    std::vector<Section> sections;
    juce::HyperlinkButton feedbackLink;
    juce::Label supportLabel, versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutView)
};
