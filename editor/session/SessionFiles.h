#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The two small files a session start keeps in the application-data folder,
    both whole 8-bit text without line end or byte-order mark:
    login_state.txt ("logged_in:" and the session start's time in milliseconds
    since the Unix epoch; read by nothing) and cached_tier.txt (the tier word
    of the last user initialisation). Each is written whole or not at all
    (wholefile::replace); a failed write is logged as an error naming what
    failed and otherwise ignored, as are failed deletions: neither file is
    needed for a session to work. */
class SessionFiles
{
public:
    explicit SessionFiles (const juce::File& appDataFolder);

    /** Creates the folder when missing, then replaces login_state.txt;
        whether it was written. */
    bool writeLoginState (juce::int64 millisSinceEpoch) const;
    void deleteLoginState() const;
    juce::File loginStateFile() const;

    /** The cached tier, trimmed; empty when the file is missing. */
    juce::String readCachedTier() const;
    bool writeCachedTier (const std::string& tier) const;

    /** The upgrade tips show while connecting for a cached tier that is
        empty or "free" (after trimming). */
    static bool showsUpgradeTips (const juce::String& cachedTier);

private:
    juce::File folder;
};
