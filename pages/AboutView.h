#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

/** The "About" tab: what the plug-in is and its version line, which turns
    into an update notice once the editor learns of a newer version.

    Owned by the editor's tab component; message thread only. */
class AboutView : public juce::Component
{
public:
    AboutView();
    ~AboutView() override = default;

    void setTheme (bool dark);

    /** Adds the notice of a newer version to the version line; a later call
        replaces it. */
    void setUpdateAvailable (const std::string& latestVersion);

    juce::String getVersionLine() const { return versionLabel.getText(); }
    juce::Colour getVersionLineColour() const { return versionLabel.findColour (juce::Label::textColourId); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void applyThemeColours();

    std::string latestVersion;
    bool darkMode = false;

    juce::Label titleLabel, versionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutView)
};
