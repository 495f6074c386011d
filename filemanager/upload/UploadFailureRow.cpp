/*
 * Builds each failure row as a brace list in field order: level, log line, status text, whether a
 * batch item sets the status too, alert text, and whether the progress bar is hidden.
 */
#include "UploadFailureRow.h"

#include "DisplayText.h"

using Row = UploadFailureRow;

Row Row::noCredentials()
{
    return { Level::error, "OAuth credentials not set", "Not authenticated", true,
             "Not authenticated. Please log in again.", false };
}

Row Row::overQuota (const juce::String& quotaMessage)
{
    // With Level::none nothing is logged, and the alert shows the quota message as given.
    return { Level::none, {}, "Quota exceeded", true, quotaMessage, false };
}

// The alert text is empty, so a single file gets only the status line and no alert.
Row Row::noFreeName()
{
    // The search logged its own line.
    return { Level::none, {}, juce::String::fromUTF8 ("Could not generate unique filename \xe2\x80\x94 too many duplicates"),
             false, {}, false };
}

Row Row::writeGrantRefused (const std::string& message)
{
    // The service's message goes to the log as it is, and to the alert through displayTextOf.
    return { Level::error, "ERROR getting blob-level write SAS token: " + message, "Authentication error", false,
             "Failed to authenticate with backend:\n" + listing::displayTextOf (message), true };
}

Row Row::uploadFailed (const std::string& what)
{
    return { Level::error, "Upload failed: " + what, "Upload failed", false,
             "An error occurred during upload. Please try again.", true };
}

Row Row::appearedMeanwhile (const std::string& loggedPath)
{
    return { Level::warn, "Upload refused by the service, a file of that name appeared meanwhile: " + loggedPath,
             "Not uploaded: the file already exists", false,
             "A file of the same name was added to this folder while the upload ran, so this file was not "
             "uploaded and the stored file was left as it is.\n\nDrop it again to choose Replace or Keep Both.",
             true };
}

Row Row::viewer()
{
    return { Level::warn, "Upload refused: the user is a viewer of the project",
             "Upload not allowed: you are a viewer of this project", true,
             "You are a viewer of this project, so you cannot upload files to it.\n"
             "Ask the project's owner to make you an editor.", false };
}

Row Row::nameRefused (const char* reason)
{
    // reason goes into both the log line and the alert text, so it must not be null.
    return { Level::warn, std::string ("Upload refused, the name holds ") + reason,
             "Upload refused: name not allowed", true,
             juce::String ("This file was not uploaded: its name holds ") + reason
                 + ", which the file list cannot show.\nRename the file and try again.", false };
}

Row Row::notQueued()
{
    // The alert text is empty, so a single file gets only the status line; the bar is hidden.
    return { Level::warn, "Upload not started: the plug-in is shutting down", "Upload failed", false, {}, true };
}
