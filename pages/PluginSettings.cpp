/*
 * Keeps the shared plug-in settings in step with plugin_settings.txt in a given folder. A load
 * reads the whole file, applies its lines onto a copy of the values now in memory and copies the
 * result back, so keys the file lacks or rejects keep their old value. A save runs
 * wholefile::update, whose callback gets the file's text as it is now and returns the full new
 * text that pluginsettings::withChanges builds from it, the values in memory and the list of
 * changed settings. The overloads without a list pass every setting, so the file then holds
 * exactly the values in memory.
 */
#include "PluginSettings.h"

#include "AppDataDirectory.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "WholeFile.h"

namespace
{
// Sets all five shared variables at once; it runs only after a read that found the file, so a
// missing or unreadable file leaves every variable as it was.
void apply (const pluginsettings::Values& values)
{
    PluginSettings::rowHeight = values.rowHeight;
    PluginSettings::windowWidth = values.windowWidth;
    PluginSettings::windowHeight = values.windowHeight;
    PluginSettings::autoCleanupEnabled = values.autoCleanupEnabled;
    PluginSettings::autoCleanupDays = values.autoCleanupDays;
}

// The full path goes through capForLog before any log line uses it.
std::string pathForLog (const juce::File& file)
{
    return capForLog (file.getFullPathName().toStdString());
}
} // namespace

pluginsettings::Values PluginSettings::current()
{
    return { rowHeight, windowWidth, windowHeight, autoCleanupEnabled, autoCleanupDays };
}

PluginSettingsRead loadPluginSettings (const juce::File& folder)
{
    const auto file = folder.getChildFile (PluginSettings::fileName);
    const auto contents = wholefile::read (file);
    if (contents.state == wholefile::Contents::State::missing)
        return PluginSettingsRead::missing;

    if (contents.state == wholefile::Contents::State::unreadable)
    {
        Logger::getInstance().warn ("Plugin settings could not be read; the settings this process had hold: " + pathForLog (file));
        return PluginSettingsRead::unreadable;
    }

    // Starting from the values in memory, not the defaults, is what lets a rejected or absent line
    // keep this process's value: a file holding only "rowHeight:30" changes the row height and
    // leaves the window size and clean-up settings as they were.
    auto values = PluginSettings::current();
    pluginsettings::readInto (contents.bytes, values);
    apply (values);

    Logger::getInstance().info ("Plugin settings loaded: rowHeight=" + std::to_string (PluginSettings::rowHeight)
                                + ", window=" + std::to_string (PluginSettings::windowWidth)
                                + "x" + std::to_string (PluginSettings::windowHeight)
                                + ", autoCleanup=" + (PluginSettings::autoCleanupEnabled ? "on" : "off")
                                + "/" + std::to_string (PluginSettings::autoCleanupDays) + "d");
    return PluginSettingsRead::read;
}

bool savePluginSettings (const juce::File& folder, const std::vector<pluginsettings::Setting>& changed)
{
    const auto file = folder.getChildFile (PluginSettings::fileName);
    // The callback captures this copy by reference; only the settings named in changed take their
    // value from it, every other one is taken from the text the callback receives.
    const auto mine = PluginSettings::current();

    const auto result = wholefile::update (file, [&] (const std::optional<std::string>& now)
    {
        // No file arrives as an empty optional and is read as empty text, so every value then
        // comes from mine; the callback never returns an empty optional, so a write always carries
        // all five lines.
        return std::optional<std::string> (pluginsettings::withChanges (now.value_or (std::string()), mine, changed));
    });

    // The page goes on with the values in memory either way; the log line is
    // what tells a user why the next start came up with other ones.
    if (result.failed())
    {
        Logger::getInstance().error ("Failed to save plugin settings: " + result.getErrorMessage().toStdString() + " "
                                     + pathForLog (file));
        return false;
    }
    return true;
}

bool savePluginSettings()
{
    return savePluginSettings (getAppDataDirectory());
}

bool savePluginSettings (const juce::File& folder)
{
    using pluginsettings::Setting;
    // windowSize carries both width and height, so these four settings cover all five values.
    return savePluginSettings (folder, { Setting::rowHeight, Setting::windowSize, Setting::autoCleanupEnabled,
                                         Setting::autoCleanupDays });
}
