#pragma once

#include "BackendRecords.h"
#include "CredentialSteps.h"
#include "PluginVersion.h"

#include <juce_core/juce_core.h>

#include <string>

/** The texts a session start shows: the status line after a failed user
    initialisation, the upgrade tips of the connecting display and the
    messages of its boxes. Pure functions. */
namespace sessiontexts
{
/** The error's message after a prefix chosen by its status: 401
    "Authentication error: ", 429 none, 500 and above "Server error: ", any
    other status (0 included) "Connection failed: ". */
juce::String backendErrorText (const backend::ErrorResponse& error);

/** The status line after a session, restored or under way, whose token
    could not be refreshed for a reason that may pass: what happened in the
    user's words (the sign-in busy in another window or host, the store not
    read, the provider not reached, or the refresh failing otherwise), and
    that the sign-in is kept for the next opening or may be signed in again
    now. Never the failure's own text: that is for the log. */
juce::String restoreFailedText (const RefreshLanding& last);

/** The status line after a logout whose stored sign-in the credential store
    would not remove. */
juce::String signInNotRemovedText();

/** The five upgrade tips, in the order they rotate. */
const juce::StringArray& upsellTips();

juce::String updateRequiredMessage (const std::string& pluginVersion, const std::string& minimumVersion);

juce::String verificationMessage (bool verificationSent, const juce::String& email);

/** The page the update notice opens. */
constexpr const char* downloadPageUrl = quillmere::downloadPageUrl;
} // namespace sessiontexts
