#include "SessionFiles.h"

SessionFiles::SessionFiles (const juce::File& appDataFolder)
    : folder (appDataFolder)
{
}

juce::File SessionFiles::loginStateFile() const
{
    return folder.getChildFile ("login_state.txt");
}

void SessionFiles::writeLoginState (juce::int64 millisSinceEpoch) const
{
    folder.createDirectory();
    loginStateFile().replaceWithText ("logged_in:" + juce::String (millisSinceEpoch), false, false, nullptr);
}

void SessionFiles::deleteLoginState() const
{
    loginStateFile().deleteFile();
}

juce::String SessionFiles::readCachedTier() const
{
    const auto file = folder.getChildFile ("cached_tier.txt");
    return file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
}

void SessionFiles::writeCachedTier (const std::string& tier) const
{
    folder.createDirectory();
    folder.getChildFile ("cached_tier.txt").replaceWithText (juce::String::fromUTF8 (tier.c_str()), false, false, nullptr);
}

bool SessionFiles::showsUpgradeTips (const juce::String& cachedTier)
{
    const auto tier = cachedTier.trim();
    return tier.isEmpty() || tier == "free";
}
