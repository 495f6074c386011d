/*
 * Decodes UTF-8 one sequence at a time, stepping a single byte past anything malformed, and sorts
 * code points into control and bidirectional-formatting characters.
 */
#include "Utf8Scan.h"

namespace listing::utf8
{
Decoded decodeAt (std::string_view text, std::size_t pos) noexcept
{
    // No bounds check here: pos must be below text.size().
    const auto byte = [&] (std::size_t i) { return static_cast<std::uint8_t> (text[pos + i]); };
    const auto lead = byte (0);
    if (lead < 0x80)
        return { lead, 1 };

    std::size_t length = 0;
    std::uint32_t value = 0, minimum = 0;
    // For the lead byte 0xC3: length 2 and value 3; with the continuation byte 0xA9 the loop gives
    // (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xe0) == 0xc0)      { length = 2; value = lead & 0x1fu; minimum = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { length = 3; value = lead & 0x0fu; minimum = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { length = 4; value = lead & 0x07u; minimum = 0x10000; }
    else                            return { invalidCodePoint, 1 };

    // A sequence cut off by the end of the text is invalid, with length 1 so a caller can go on at
    // the next byte.
    if (text.size() - pos < length)
        return { invalidCodePoint, 1 };

    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte (i) & 0xc0) != 0x80)
            return { invalidCodePoint, 1 };
        value = (value << 6) | (byte (i) & 0x3fu);
    }

    // minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. Lead bytes F5 to F7 pass the
    // mask but decode past 0x10FFFF.
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return { invalidCodePoint, 1 };
    return { value, length };
}

bool isControl (std::uint32_t c) noexcept
{
    // 0x00 to 0x1F, then 0x7F to 0x9F.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isBidiControl (std::uint32_t c) noexcept
{
    return c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069);
}
} // namespace listing::utf8
