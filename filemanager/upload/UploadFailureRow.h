#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** One way a file's upload can fail: what goes to the log, the status line
    and, for a file without a batch, the alert. */
struct UploadFailureRow
{
    enum class Level { none, warn, error };
    Level level = Level::none;
    std::string logLine;
    juce::String statusText;
    bool statusAlways = false;    ///< set the status text with a batch too
    juce::String alertText;       ///< empty: no alert
    bool hidesProgress = false;

    static UploadFailureRow noCredentials();
    static UploadFailureRow overQuota (const juce::String& quotaMessage);
    static UploadFailureRow noFreeName();
    static UploadFailureRow writeGrantRefused (const std::string& message);
    static UploadFailureRow uploadFailed (const std::string& what);
    static UploadFailureRow appearedMeanwhile (const std::string& loggedPath);
    static UploadFailureRow viewer();
    static UploadFailureRow nameRefused (const char* reason);
    static UploadFailureRow notQueued();
};
