#include "ThemeState.h"

#include "AppDataDirectory.h"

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
    return content.trim().toLowerCase() == "dark";
}

bool ThemeStateFile::readIsDark() const
{
    if (! file.existsAsFile())
        return false;

    return isDarkWord (file.loadFileAsString());
}

bool ThemeStateFile::write (bool isDark) const
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    return file.replaceWithText (isDark ? "dark" : "light", false, false, nullptr);
}
