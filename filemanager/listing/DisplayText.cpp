/*
 * Cleans server text for display by walking it code point by code point. It drops control and bidi
 * control characters and copies the bytes of every other valid code point unchanged. The
 * juce::String overloads round-trip through the same std::string cleaning.
 */
#include "DisplayText.h"
#include "Utf8Scan.h"

namespace listing
{
std::string cleanForDisplay (const std::string& serverText)
{
    std::string clean;
    clean.reserve (serverText.size());

    const std::string_view text (serverText);
    for (std::size_t pos = 0; pos < text.size();)
    {
        const auto decoded = utf8::decodeAt (text, pos);
        if (decoded.codePoint == utf8::invalidCodePoint)
            clean += "\xef\xbf\xbd";   // U+FFFD
        else if (! utf8::isControl (decoded.codePoint) && ! utf8::isBidiControl (decoded.codePoint))
            clean.append (text.data() + pos, decoded.length);
        pos += decoded.length;
    }
    return clean;
}

juce::String cleanForDisplay (const juce::String& serverText)
{
    return displayTextOf (serverText.toStdString());
}

juce::String displayTextOf (const std::string& serverText)
{
    return juce::String::fromUTF8 (cleanForDisplay (serverText).c_str());
}
} // namespace listing
