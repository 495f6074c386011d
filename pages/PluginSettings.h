#pragma once

#include <juce_core/juce_core.h>

/** The plug-in's process-wide settings, with their built-in defaults until
    plugin_settings.txt has been read. Read by the file rows, the editor's
    sizing and the clean-up of the temporary drag folder; changed only by the
    options page. Plain variables: message thread only. */
namespace PluginSettings
{
inline int rowHeight = 21;
// The editor's size in the host window's pixels: the editor divides it by
// the display's scale for its own bounds and hands it to the host as it is.
inline int windowWidth = 500;
inline int windowHeight = 700;
inline bool autoCleanupEnabled = true;
inline int autoCleanupDays = 7;

inline constexpr const char* fileName = "plugin_settings.txt";
} // namespace PluginSettings

/** Set by the first load, whatever its outcome, so the file is read once per
    process; later editors use the values in memory. */
inline bool pluginSettingsLoaded = false;

/** Reads plugin_settings.txt from the application-data folder into
    PluginSettings. A missing file keeps the values; lines that are not
    exactly key, colon and value, unknown keys and values out of range are
    skipped one by one. */
void loadPluginSettings();
void loadPluginSettings (const juce::File& folder);

/** Writes all five values, creating the folder when missing. The values in
    memory stay as they are whatever happens; a folder that cannot be made or
    a file that cannot be replaced is logged as an error and gives false. */
bool savePluginSettings();
bool savePluginSettings (const juce::File& folder);
