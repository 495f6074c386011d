/*
 * Reads five PluginSettings statics into const members when the guard is built and writes them
 * back in its destructor, so a test may change any of them freely once the guard exists.
 */
#pragma once

#include "PluginSettings.h"

/** Puts the process's plug-in settings back as they were when the test ends. */
struct SettingsGuard
{
    ~SettingsGuard()
    {
        PluginSettings::rowHeight = rowHeight;
        PluginSettings::windowWidth = windowWidth;
        PluginSettings::windowHeight = windowHeight;
        PluginSettings::autoCleanupEnabled = autoCleanupEnabled;
        PluginSettings::autoCleanupDays = autoCleanupDays;
    }

    /* Default member initializers run at construction, so a guard declared before the test's
       changes holds the earlier values. */
    const int rowHeight = PluginSettings::rowHeight;
    const int windowWidth = PluginSettings::windowWidth;
    const int windowHeight = PluginSettings::windowHeight;
    const bool autoCleanupEnabled = PluginSettings::autoCleanupEnabled;
    const int autoCleanupDays = PluginSettings::autoCleanupDays;
};
