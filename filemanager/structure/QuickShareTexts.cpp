/*
 * Turns QuickShare values into the texts shown in the share dialog and on its rows. It gives a
 * permission label, splits one recipient field into addresses and picks out the ones lacking "@"
 * or ".", reads an ISO 8601 expiry into milliseconds, and shows the time left as a countdown or a
 * phrase. The functions share no state, and expiryPhrase reads an expiry of 0 or less as unknown.
 */
#include "QuickShareTexts.h"

#include <algorithm>

namespace structure::quicksharetexts
{
juce::String permissionLabel (const std::string& permissions)
{
    // Only the exact, lower-case "read" gives "Read Only"; an empty or any other value gives "Read
    // & Write".
    return permissions == "read" ? "Read Only" : "Read & Write";
}

juce::StringArray parseRecipients (const juce::String& field)
{
    juce::StringArray recipients;
    const auto trimmed = field.trim();
    if (trimmed.isEmpty())
        return recipients;

    juce::StringArray pieces;
    pieces.addTokens (trimmed, ";", {});
    for (const auto& piece : pieces)
        if (const auto recipient = piece.trim(); recipient.isNotEmpty())
            recipients.add (recipient);
    return recipients;
}

juce::StringArray invalidRecipients (const juce::StringArray& recipients)
{
    juce::StringArray invalid;
    for (const auto& recipient : recipients)
        if (! recipient.containsChar ('@') || ! recipient.containsChar ('.'))
            invalid.add (recipient);
    return invalid;
}

juce::int64 parseExpiry (const std::string& expiresAt)
{
    // An ISO 8601 time is ASCII. Anything else is no time, and is never
    // handed to the framework's UTF-8 reader, which trusts what it reads.
    const auto isAscii = [] (char c) { return static_cast<unsigned char> (c) < 0x80 && c != '\0'; };
    if (expiresAt.empty() || ! std::all_of (expiresAt.begin(), expiresAt.end(), isAscii))
        return 0;
    return juce::Time::fromISO8601 (juce::String::fromUTF8 (expiresAt.c_str())).toMilliseconds();
}

juce::String timeRemaining (juce::int64 expiresAtMs, juce::int64 nowMs)
{
    // Compared first, so the unsigned difference is exact for any pair.
    if (expiresAtMs <= nowMs)
        return "0:00";

    // Whole seconds, floored: 90 500 ms left gives 90 s, which shows as "1:30".
    const auto seconds = (static_cast<juce::uint64> (expiresAtMs) - static_cast<juce::uint64> (nowMs)) / 1000;
    // Minutes are not wrapped at an hour: 5 400 s gives "90:00".
    return juce::String (seconds / 60) + ":" + juce::String (static_cast<int> (seconds % 60)).paddedLeft ('0', 2);
}

juce::String expiryPhrase (juce::int64 expiresAtMs, juce::int64 nowMs)
{
    if (expiresAtMs <= 0 || expiresAtMs <= nowMs)
        return "shortly";

    // Minutes are floored: 30 s gives 0 and "shortly", 119 min gives "in 1 hour", and 150 min
    // gives "in 2 hours".
    const auto minutes = (static_cast<juce::uint64> (expiresAtMs) - static_cast<juce::uint64> (nowMs)) / 60000;
    if (minutes >= 60)
        return "in " + juce::String (minutes / 60) + (minutes >= 120 ? " hours" : " hour");
    if (minutes >= 1)
        return "in " + juce::String (minutes) + " minutes";
    return "shortly";
}
} // namespace structure::quicksharetexts
