/*
 * Builds the user-facing texts of the session screens and dialogs from backend errors, refresh
 * outcomes and versions.
 */
#include "SessionTexts.h"

namespace sessiontexts
{
juce::String backendErrorText (const backend::ErrorResponse& error)
{
    const auto message = juce::String::fromUTF8 (error.message.c_str());

    // Status 401 is prefixed as an authentication error, 429 shows the message alone, and 500 or
    // above is a server error. Any other status, including below 400, reads as a failed
    // connection.
    if (error.statusCode == 401)
        return "Authentication error: " + message;
    if (error.statusCode == 429)
        return message;
    if (error.statusCode >= 500)
        return "Server error: " + message;
    return "Connection failed: " + message;
}

juce::String restoreFailedText (const RefreshLanding& last)
{
    // What happened, in the user's words, and what happens next; why, for
    // developers, is in the log.
    if (last.busyElsewhere)
        return "Your sign-in is busy in another window or host. It is kept and tried again next time, or you can sign in now.";
    if (last.outcome == RefreshLanding::Outcome::notSettled)
        return "Your sign-in could not be read from this computer. It is kept and tried again next time, or you can sign in now.";
    if (last.providerUnreached)
        return "Could not reach the sign-in service. Your sign-in is kept and tried again next time, or you can sign in now.";
    // Any other landing gets the general text. Each text says the sign-in is kept.
    return "Your sign-in could not be renewed. It is kept and tried again next time, or you can sign in now.";
}

juce::String signInNotRemovedText()
{
    return "Signed out, but your sign-in could not be removed from this computer.";
}

const juce::StringArray& upsellTips()
{
    // Built on first call and shared after that. SessionScreen indexes it modulo its size.
    static const juce::StringArray tips {
        "Need more space? Starter gives you 5 GB for your projects.",
        "Working with a team? Invite up to 5 collaborators on Starter.",
        "Go Pro: 50 GB storage, unlimited projects, unlimited QuickShares.",
        "Share files with anyone - create QuickShare links in seconds.",
        "Upgrade anytime from the Account tab. Cancel anytime."
    };
    return tips;
}

juce::String updateRequiredMessage (const std::string& pluginVersion, const std::string& minimumVersion)
{
    // The plug-in version goes through the plain String constructor, while the minimum from the
    // backend is read as UTF-8.
    return "Your plugin version (" + juce::String (pluginVersion) + ") is no longer supported.\n\n"
         + "Minimum required: " + juce::String::fromUTF8 (minimumVersion.c_str()) + "\n\n"
         + "Please download the latest version to continue.";
}

juce::String verificationMessage (bool verificationSent, const juce::String& email)
{
    // Only a response that says a link was sent names the address and the delivery hints.
    if (verificationSent)
        return "A verification link has been sent to:\n" + email + "\n\n"
             + "It may take up to 5 minutes to arrive.\n"
             + "Please also check your spam or junk folder.\n\n"
             + "Once verified, log in again to access your storage.";

    return "Please verify your email to activate your account.\n\n"
           "Once verified, log in again to access your storage.";
}
} // namespace sessiontexts
