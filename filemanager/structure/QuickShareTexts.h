#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The texts of the QuickShare commands that depend on outside values: the
    permission label, the recipients typed into the dialog, the remaining time
    shown on a row and the expiry phrase of the creation box. Pure functions;
    any thread. */
namespace structure::quicksharetexts
{
    /** "Read Only" exactly for "read", else "Read & Write". */
    juce::String permissionLabel (const std::string& permissions);

    /** The field split at ";", each piece trimmed, empty pieces dropped, in
        order; duplicates stay. */
    juce::StringArray parseRecipients (const juce::String& field);

    /** The recipients that lack "@" or lack ".". */
    juce::StringArray invalidRecipients (const juce::StringArray& recipients);

    /** An expiry time as the backend sends it (ISO 8601), in milliseconds
        since 1970; 0 when it does not read as a time. */
    juce::int64 parseExpiry (const std::string& expiresAt);

    /** Minutes, ":" and two-digit seconds until expiresAtMs ("90:00", not
        wrapped at an hour); "0:00" once it has passed. */
    juce::String timeRemaining (juce::int64 expiresAtMs, juce::int64 nowMs);

    /** "in 2 hours", "in 1 hour", "in 5 minutes", or "shortly" when the
        expiry is unknown or less than a minute away. */
    juce::String expiryPhrase (juce::int64 expiresAtMs, juce::int64 nowMs);
}
