// QuickShare expiry times as the backend sends them: any text reads as a time
// or as 0, never crashes, and the row's remaining time and the creation box's
// phrase keep their shapes for every pair of expiry and clock.

#include "FuzzCheck.h"
#include "QuickShareTexts.h"

#include <cstring>

namespace texts = structure::quicksharetexts;

namespace
{
// Accepts one or more digits, a colon and exactly two digits under 60: "12:05" passes, while
// ":05", "1:5" and "1:60" fail; the minutes have no upper bound.
bool isRemainingTime (const juce::String& text)
{
    const auto colon = text.indexOfChar (':');
    if (colon < 1 || text.length() != colon + 3)
        return false;
    const auto minutes = text.substring (0, colon), seconds = text.substring (colon + 1);
    return minutes.containsOnly ("0123456789") && seconds.containsOnly ("0123456789") && seconds.getIntValue() < 60;
}

bool isPhrase (const juce::String& text)
{
    if (text == "shortly" || text == "in 1 hour")
        return true;
    // An hours phrase needs a 64-bit number of at least 2 after "in ", so "in 1 hours" fails; one
    // hour has its own fixed form.
    if (text.endsWith (" hours"))
        return text.fromFirstOccurrenceOf ("in ", false, false).upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() >= 2;
    if (text.endsWith (" minutes"))
    {
        // A minutes phrase counts 1 to 59; "in 0 minutes" and "in 60 minutes" both fail.
        const auto n = text.fromFirstOccurrenceOf ("in ", false, false).upToFirstOccurrenceOf (" ", false, false).getIntValue();
        return n >= 1 && n <= 59;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Inputs shorter than eight bytes keep this fixed clock; longer ones give their first eight
    // bytes, in host byte order, as the clock and the rest as expiry text.
    juce::int64 now = 1'700'000'000'000;
    if (size >= sizeof (now))
    {
        std::memcpy (&now, data, sizeof (now));
        data += sizeof (now);
        size -= sizeof (now);
    }

    const auto expiresAt = texts::parseExpiry (fuzz::textOf (data, size));
    // Reading the same text twice must give the same time, so the reader may not depend on any
    // hidden state.
    fuzz::require (expiresAt == texts::parseExpiry (fuzz::textOf (data, size)), "reading is deterministic");

    const auto remaining = texts::timeRemaining (expiresAt, now);
    fuzz::require (isRemainingTime (remaining), "the remaining time reads M:SS");
    if (expiresAt <= now)
        fuzz::require (remaining == "0:00", "an expired link reads 0:00");
    else if (remaining == "0:00")
        fuzz::require (static_cast<juce::uint64> (expiresAt) - static_cast<juce::uint64> (now) < 1000,
                       "a live link reads 0:00 only in its last second");

    fuzz::require (isPhrase (texts::expiryPhrase (expiresAt, now)), "the expiry phrase has one of its forms");
    return 0;
}
