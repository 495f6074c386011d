#include "PluginSettings.h"

#include "AppDataDirectory.h"
#include "Logger.h"

#include <climits>

namespace
{
/** Reads a value the way atoi does (leading blanks, one sign, digits up to the
    first other character, 0 when there are none), but saturates instead of
    overflowing, so no file content can make it misbehave. */
int readLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + static_cast<long long> (*p - '0'), static_cast<long long> (INT_MAX) + 1);

    value = negative ? -value : value;
    return static_cast<int> (juce::jlimit (static_cast<long long> (INT_MIN), static_cast<long long> (INT_MAX), value));
}

void applyLine (const juce::String& line)
{
    const auto colon = line.indexOfChar (':');
    if (colon < 0 || line.lastIndexOfChar (':') != colon)
        return;

    const auto key = line.substring (0, colon).trim();
    const auto value = readLeadingInteger (line.substring (colon + 1).trim());

    if (key == "rowHeight" && value >= 14 && value <= 48)
        PluginSettings::rowHeight = value;
    else if (key == "windowWidth" && value >= 300 && value <= 3000)
        PluginSettings::windowWidth = value;
    else if (key == "windowHeight" && value >= 300 && value <= 3000)
        PluginSettings::windowHeight = value;
    else if (key == "autoCleanupEnabled")
        PluginSettings::autoCleanupEnabled = (value != 0);
    else if (key == "autoCleanupDays" && value >= 1 && value <= 30)
        PluginSettings::autoCleanupDays = value;
}
} // namespace

void loadPluginSettings()
{
    loadPluginSettings (getAppDataDirectory());
}

void loadPluginSettings (const juce::File& folder)
{
    pluginSettingsLoaded = true;

    const auto file = folder.getChildFile (PluginSettings::fileName);
    if (! file.existsAsFile())
        return;

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        applyLine (line);

    Logger::getInstance().info ("Plugin settings loaded: rowHeight=" + std::to_string (PluginSettings::rowHeight)
                                + ", window=" + std::to_string (PluginSettings::windowWidth)
                                + "x" + std::to_string (PluginSettings::windowHeight)
                                + ", autoCleanup=" + (PluginSettings::autoCleanupEnabled ? "on" : "off")
                                + "/" + std::to_string (PluginSettings::autoCleanupDays) + "d");
}

bool savePluginSettings()
{
    return savePluginSettings (getAppDataDirectory());
}

bool savePluginSettings (const juce::File& folder)
{
    const auto file = folder.getChildFile (PluginSettings::fileName);

    // The page goes on with the values in memory either way; the log line is
    // what tells a user why the next start came up with other ones.
    if (const auto created = folder.createDirectory(); created.failed())
    {
        Logger::getInstance().error ("Failed to save plugin settings: cannot create " + folder.getFullPathName().toStdString()
                                     + " (" + created.getErrorMessage().toStdString() + ")");
        return false;
    }

    juce::String text;
    text << "rowHeight:" << PluginSettings::rowHeight << "\n"
         << "windowWidth:" << PluginSettings::windowWidth << "\n"
         << "windowHeight:" << PluginSettings::windowHeight << "\n"
         << "autoCleanupEnabled:" << (PluginSettings::autoCleanupEnabled ? 1 : 0) << "\n"
         << "autoCleanupDays:" << PluginSettings::autoCleanupDays << "\n";

    // replaceWithText writes a temporary file beside the target and then
    // swaps it in, so a failure halfway leaves the previous file readable.
    if (! file.replaceWithText (text, false, false, "\r\n"))
    {
        Logger::getInstance().error ("Failed to save plugin settings: cannot write " + file.getFullPathName().toStdString());
        return false;
    }
    return true;
}
