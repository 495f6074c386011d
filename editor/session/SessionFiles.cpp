/*
 * Reads and writes the session's two small files in the application-data folder. Each write goes
 * through wholefile::replace; a failure is logged and returns false.
 */
#include "SessionFiles.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "WholeFile.h"

SessionFiles::SessionFiles (const juce::File& appDataFolder)
    : folder (appDataFolder)
{
}

juce::File SessionFiles::loginStateFile() const
{
    return folder.getChildFile ("login_state.txt");
}

namespace
{
bool replaceOrLog (const juce::File& file, const std::string& bytes, const char* what)
{
    const auto result = wholefile::replace (file, bytes);
    // The error names what failed, the reason, and the path shortened by capForLog.
    if (result.failed())
        Logger::getInstance().error (std::string ("Failed to save the ") + what + ": " + result.getErrorMessage().toStdString()
                                     + " " + capForLog (file.getFullPathName().toStdString()));
    return result.wasOk();
}
} // namespace

bool SessionFiles::writeLoginState (juce::int64 millisSinceEpoch) const
{
    // For example, a start at 5000 ms writes the bytes "logged_in:5000" with no line end.
    return replaceOrLog (loginStateFile(), "logged_in:" + std::to_string (millisSinceEpoch), "login state");
}

void SessionFiles::deleteLoginState() const
{
    // deleteFile's result is ignored: a failed deletion is neither logged nor reported.
    loginStateFile().deleteFile();
}

juce::String SessionFiles::readCachedTier() const
{
    const auto file = folder.getChildFile ("cached_tier.txt");
    // A missing file reads as empty, which showsUpgradeTips treats as a free tier.
    return file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
}

bool SessionFiles::writeCachedTier (const std::string& tier) const
{
    return replaceOrLog (folder.getChildFile ("cached_tier.txt"), tier, "cached tier");
}

bool SessionFiles::showsUpgradeTips (const juce::String& cachedTier)
{
    const auto tier = cachedTier.trim();
    // For example, " free\n" trims to "free" and shows the tips, while "pro" does not.
    return tier.isEmpty() || tier == "free";
}
