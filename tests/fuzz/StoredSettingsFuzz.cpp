// plugin_settings.txt and theme_state.txt as anything may have left them:
// every value read stays inside its range, and the theme is dark only for
// the word itself.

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

    loadPluginSettings (folder());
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
    savePluginSettings (folder());
    loadPluginSettings (folder());
    fuzz::require (PluginSettings::rowHeight == rowHeight && PluginSettings::windowWidth == width
                       && PluginSettings::windowHeight == height && PluginSettings::autoCleanupEnabled == cleanup
                       && PluginSettings::autoCleanupDays == days,
                   "saved settings read back the same");

    const ThemeStateFile theme (folder());
    fuzz::require (theme.getFile().replaceWithData (data, size), "the theme file can be written");
    if (theme.readIsDark())
        fuzz::require (theme.getFile().loadFileAsString().trim().equalsIgnoreCase ("dark"), "dark only for the word dark");
    return 0;
}
