#pragma once

#include "PluginSettingsText.h"

#include <juce_core/juce_core.h>

#include <vector>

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

/** The five values above, as they are now. */
pluginsettings::Values current();
} // namespace PluginSettings

/** Set by the first load, whatever its outcome, so the file is read once per
    process; later editors use the values in memory. */
inline bool pluginSettingsLoaded = false;

/** Reads plugin_settings.txt from folder into PluginSettings, unless a load
    already ran in this process. Every reader of a setting calls it first
    (the editor before it sizes itself and builds its pages, the Options
    page), so whichever comes first, nothing acts on the built-in defaults
    while the user's settings are on disk. */
void loadPluginSettingsOnce (const juce::File& folder);

/** Reads plugin_settings.txt from the application-data folder into
    PluginSettings. A missing file keeps the values; lines that are not
    exactly key, colon and value, unknown keys and values out of range are
    skipped one by one. A file that is there but cannot be read keeps the
    values too, with a warning in the log. */
void loadPluginSettings();
void loadPluginSettings (const juce::File& folder);

/** Writes the settings in changed onto plugin_settings.txt as it is now:
    under the file's cross-process lock it is read again, the changed values
    are taken from memory, every other value stays as the file holds it (from
    memory where it holds none), and all five lines are written whole
    (wholefile::update), the folder created when missing. So two host
    processes do not write back each other's older values.

    The values in memory stay as they are whatever happens. A file that is
    there but cannot be read is not written over. True when the file was
    written; else false, with an error in the log naming what failed. */
bool savePluginSettings (const juce::File& folder, const std::vector<pluginsettings::Setting>& changed);

/** The same for every setting: the file then holds the values in memory. */
bool savePluginSettings();
bool savePluginSettings (const juce::File& folder);
