#include "AboutView.h"

#include "PluginVersion.h"

using quillmere::pluginVersion;

namespace
{
constexpr juce::uint32 updateNoticeColour = 0xff2196f3;
} // namespace

AboutView::AboutView()
{
    titleLabel.setText ("Quillmere", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    versionLabel.setText (juce::String ("Version ") + pluginVersion, juce::dontSendNotification);
    versionLabel.setFont (juce::Font (12.0f));
    versionLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (versionLabel);

    applyThemeColours();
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

    latestVersion = version;
    versionLabel.setText (juce::String ("Version ") + pluginVersion + "  |  Update available: v"
                              + juce::String::fromUTF8 (latestVersion.c_str()),
                          juce::dontSendNotification);
    applyThemeColours();
    resized();
}

void AboutView::applyThemeColours()
{
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (darkMode ? 0xffffffff : 0xff000000));

    const auto plain = juce::Colour (darkMode ? 0xffd3d3d3 : 0xff555555);
    versionLabel.setColour (juce::Label::textColourId, latestVersion.empty() ? plain : juce::Colour (updateNoticeColour));

    repaint();
}

void AboutView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff1e1e1e : 0xffffffff));
}

void AboutView::resized()
{
    const auto w = getWidth() - 40;
    if (w <= 0)
        return;

    titleLabel.setBounds (20, 8, w, 28);
    versionLabel.setBounds (20, 44, w, 20);
}
