#include "OptionsView.h"

#include "Logger.h"
#include "PluginSettings.h"

namespace
{
constexpr int defaultWindowWidth = 500;
constexpr int defaultWindowHeight = 700;

juce::String sizeText()
{
    return juce::String (PluginSettings::windowWidth) + "x" + juce::String (PluginSettings::windowHeight);
}
} // namespace

OptionsView::OptionsView (const juce::File& folder)
    : settingsFolder (folder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! pluginSettingsLoaded)
        loadPluginSettings (settingsFolder);

    titleLabel.setText ("Options", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centred);

    subtitleLabel.setText ("Preferences and accessibility settings", juce::dontSendNotification);
    subtitleLabel.setFont (juce::Font (13.0f));
    subtitleLabel.setJustificationType (juce::Justification::centred);

    windowSizeLabel.setText ("Window size:", juce::dontSendNotification);
    windowSizeLabel.setFont (juce::Font (13.0f));
    windowSizeStatus.setFont (juce::Font (12.0f));

    resetSizeButton.onClick = [this] { resetWindowSize(); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &subtitleLabel, &windowSizeLabel,
                                                                 &resetSizeButton, &windowSizeStatus })
        addAndMakeVisible (child);

    setTheme (false);
}

void OptionsView::resetWindowSize()
{
    PluginSettings::windowWidth = defaultWindowWidth;
    PluginSettings::windowHeight = defaultWindowHeight;
    savePluginSettings (settingsFolder);

    windowSizeStatus.setText ("Reset (" + sizeText() + ")", juce::dontSendNotification);
    Logger::getInstance().info ("Window size reset to default: " + sizeText().toStdString());

    if (onResetToDefault)
        onResetToDefault();
    if (onLayoutChanged)
        onLayoutChanged();
}

void OptionsView::setTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (dark ? 0xffffffff : 0xff000000));
    for (auto* label : { &subtitleLabel, &windowSizeLabel, &windowSizeStatus })
        label->setColour (juce::Label::textColourId, juce::Colour (dark ? 0xffd3d3d3 : 0xff555555));

    resetSizeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (dark ? 0xff3a4048 : 0xffe8e8e8));
    resetSizeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (dark ? 0xff4a5058 : 0xffd8d8d8));
    resetSizeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (dark ? 0xfff0f0f0 : 0xff333333));

    repaint();
}

void OptionsView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff1e1e1e : 0xffffffff));
}

void OptionsView::resized()
{
    const auto w = getWidth();
    titleLabel.setBounds (20, 20, w - 40, 28);
    subtitleLabel.setBounds (20, 56, w - 40, 20);
    windowSizeLabel.setBounds (20, 144, 100, 26);
    resetSizeButton.setBounds (266, 144, 120, 26);
    windowSizeStatus.setBounds (128, 174, w - 148, 18);
}
