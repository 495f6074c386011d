#include "StrictUtf8.h"

#include <cstdint>
#include <cstring>

namespace storage
{
namespace
{
// Eight bytes at once: all ASCII and none of them NUL.
bool plainAsciiWord (const unsigned char* p) noexcept
{
    std::uint64_t word;
    std::memcpy (&word, p, sizeof word);
    constexpr std::uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
    return ((word | ((word - ones) & ~word)) & highBits) == 0;
}
} // namespace

bool isStrictUtf8WithoutNul (std::string_view text) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* const end = p + text.size();

    while (p < end)
    {
        if (end - p >= 8 && plainAsciiWord (p))
        {
            p += 8;
            continue;
        }

        const auto lead = *p++;
        if (lead < 0x80)
        {
            if (lead == 0)
                return false;
            continue;
        }

        // The range of the second byte narrows where the first alone would
        // allow an overlong form, a surrogate or a value past U+10FFFF.
        int following = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            following = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            following = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            following = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return false;

        if (end - p < following || *p < low || *p > high)
            return false;
        for (int k = 1; k < following; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return false;
        p += following;
    }
    return true;
}
} // namespace storage
