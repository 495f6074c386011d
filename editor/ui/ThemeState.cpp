/*
 * Reads and writes the one-word theme file in one folder: reading compares the trimmed,
 * lower-cased content with "dark", writing replaces the whole file through wholefile::replace and
 * logs a failure with the capped path.
 */
#include "ThemeState.h"

#include "AppDataDirectory.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "WholeFile.h"

namespace
{
constexpr const char* fileName = "theme_state.txt";
}

ThemeStateFile::ThemeStateFile()
    : ThemeStateFile (getAppDataDirectory())
{
}

ThemeStateFile::ThemeStateFile (const juce::File& folder)
    : file (folder.getChildFile (fileName))
{
}

bool ThemeStateFile::isDarkWord (const juce::String& content)
{
    // For example " Dark\n" trims to "Dark" and lowers to "dark", giving true; "darker" or "light"
    // gives false.
    return content.trim().toLowerCase() == "dark";
}

bool ThemeStateFile::readIsDark() const
{
    // A missing file reads as light without creating anything.
    if (! file.existsAsFile())
        return false;

    return isDarkWord (file.loadFileAsString());
}

bool ThemeStateFile::write (bool isDark) const
{
    const auto result = wholefile::replace (file, isDark ? "dark" : "light");
    if (result.failed())
    {
        // The editor switches all the same; the next editor opens in the old theme.
        Logger::getInstance().error ("Failed to save the theme: " + result.getErrorMessage().toStdString() + " "
                                     + capForLog (file.getFullPathName().toStdString()));
        return false;
    }
    return true;
}
