#pragma once

#include "AppDataDirectory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "Options" tab. Its first instance in a process reads
    plugin_settings.txt into PluginSettings; the page stores values and calls
    the editor back, and never resizes anything itself.

    This page offers the window-size reset; the row height, cache and clean-up
    controls join it later. Owned by the editor's tab component; message thread
    only. */
class OptionsView : public juce::Component
{
public:
    /** settingsFolder holds plugin_settings.txt; tests pass a temporary one. */
    explicit OptionsView (const juce::File& settingsFolder = getAppDataDirectory());
    ~OptionsView() override = default;

    void setTheme (bool dark);

    /** Called after the row height changed and after a reset to the defaults;
        the editor then lays the file tree out again and applies the saved
        window size. */
    std::function<void()> onLayoutChanged;

    /** Called by "Reset to Default" before onLayoutChanged. */
    std::function<void()> onResetToDefault;

    /** The window-size line under the buttons, empty until a button was used. */
    juce::String getWindowSizeStatus() const { return windowSizeStatus.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void resetWindowSize();

    const juce::File settingsFolder;
    bool darkMode = false;

    juce::Label titleLabel, subtitleLabel, windowSizeLabel, windowSizeStatus;
    juce::TextButton resetSizeButton { "Reset to Default" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsView)
};
