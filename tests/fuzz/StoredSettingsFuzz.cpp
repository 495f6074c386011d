// plugin_settings.txt and theme_state.txt as anything may have left them:
// the file is read, every value read stays inside its range, a change
// written onto the file changes that setting alone, and the theme is dark
// only for the word itself.

#include "FuzzCheck.h"
#include "PluginSettings.h"
#include "ThemeState.h"

namespace
{
const juce::File& folder()
{
    static const juce::File f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("quillmere-fuzz-" + juce::String (juce::Time::currentTimeMillis()));
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    folder().createDirectory();
    const auto settingsFile = folder().getChildFile (PluginSettings::fileName);
    fuzz::require (settingsFile.replaceWithData (data, size), "the settings file can be written");

    // The framework writes no file for no bytes.
    fuzz::require (loadPluginSettings (folder()) == (size > 0 ? PluginSettingsRead::read : PluginSettingsRead::missing),
                   "a file that is there is read");
    fuzz::require (PluginSettings::rowHeight >= 14 && PluginSettings::rowHeight <= 48, "rowHeight in range");
    fuzz::require (PluginSettings::windowWidth >= 300 && PluginSettings::windowWidth <= 3000, "windowWidth in range");
    fuzz::require (PluginSettings::windowHeight >= 300 && PluginSettings::windowHeight <= 3000, "windowHeight in range");
    fuzz::require (PluginSettings::autoCleanupDays >= 1 && PluginSettings::autoCleanupDays <= 30, "autoCleanupDays in range");

    // What was read is written back and read again unchanged.
    const auto rowHeight = PluginSettings::rowHeight;
    const auto width = PluginSettings::windowWidth;
    const auto height = PluginSettings::windowHeight;
    const auto cleanup = PluginSettings::autoCleanupEnabled;
    const auto days = PluginSettings::autoCleanupDays;
    fuzz::require (savePluginSettings (folder()), "the settings can be saved");
    fuzz::require (loadPluginSettings (folder()) == PluginSettingsRead::read, "the saved file is read");
    fuzz::require (PluginSettings::rowHeight == rowHeight && PluginSettings::windowWidth == width
                       && PluginSettings::windowHeight == height && PluginSettings::autoCleanupEnabled == cleanup
                       && PluginSettings::autoCleanupDays == days,
                   "saved settings read back the same");

    // One setting changed by this process, written onto what the file holds:
    // that setting reads back as this process has it, every other as the
    // file gave it.
    using pluginsettings::Setting;
    const auto text = fuzz::textOf (data, size);
    const pluginsettings::Values mine { 30, 1200, 900, false, 2 };
    auto fromFile = mine;
    pluginsettings::readInto (text, fromFile);
    for (const auto setting : { Setting::rowHeight, Setting::windowSize, Setting::autoCleanupEnabled, Setting::autoCleanupDays })
    {
        auto expected = fromFile;
        switch (setting)
        {
            case Setting::rowHeight:          expected.rowHeight = mine.rowHeight; break;
            case Setting::windowSize:         expected.windowWidth = mine.windowWidth; expected.windowHeight = mine.windowHeight; break;
            case Setting::autoCleanupEnabled: expected.autoCleanupEnabled = mine.autoCleanupEnabled; break;
            case Setting::autoCleanupDays:    expected.autoCleanupDays = mine.autoCleanupDays; break;
        }
        pluginsettings::Values back { 14, 300, 300, true, 1 };
        pluginsettings::readInto (pluginsettings::withChanges (text, mine, { setting }), back);
        fuzz::require (back == expected, "a change writes its own setting and keeps the file's others");
    }

    const ThemeStateFile theme (folder());
    fuzz::require (theme.getFile().replaceWithData (data, size), "the theme file can be written");
    if (theme.readIsDark())
        fuzz::require (theme.getFile().loadFileAsString().trim().equalsIgnoreCase ("dark"), "dark only for the word dark");
    return 0;
}
