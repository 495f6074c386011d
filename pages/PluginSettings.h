#pragma once

#include "PluginSettingsText.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The plug-in's settings as this process last read or changed them: the
    built-in defaults until plugin_settings.txt has been read. Another host
    process may change the file at any time, so it is read again whenever
    an editor opens and whenever the Options page is shown. Read by the file
    rows, the editor's sizing and the clean-up of the temporary drag folder;
    changed only by the options page. Plain variables: message thread only. */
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

/** What a read of plugin_settings.txt found. */
enum class PluginSettingsRead
{
    missing,     ///< no file: the values stay as they were
    read,        ///< the values are the file's
    unreadable   ///< a file is there but could not be read: the values stay as they were
};

/** Reads plugin_settings.txt from folder, as it is now, into PluginSettings.
    The file's lines apply onto the values in memory: lines that are not
    exactly key, colon and value, unknown keys and values out of range are
    skipped one by one. A missing file keeps the values; so does a file that
    is there but cannot be read, with a warning in the log. Says which it
    was, so that what deletes on a setting's word (the drag folder's
    clean-up) can hold back when the file could not be read. A small read;
    message thread. */
PluginSettingsRead loadPluginSettings (const juce::File& folder);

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
