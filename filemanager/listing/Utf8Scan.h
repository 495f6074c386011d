#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/** Reading UTF-8 one character at a time, for the path rules and the display
    cleaner. Pure functions; any thread. */
namespace listing::utf8
{
    /** The code point that starts at text[pos] and its length in bytes, or
        invalidCodePoint with length 1 when the bytes there are not well-formed
        UTF-8 (overlong forms, surrogates and values past U+10FFFF included). */
    struct Decoded
    {
        std::uint32_t codePoint = 0;
        std::size_t length = 1;
    };

    inline constexpr std::uint32_t invalidCodePoint = 0xffffffffu;

    Decoded decodeAt (std::string_view text, std::size_t pos) noexcept;

    /** C0 controls, DEL and C1 controls. */
    bool isControl (std::uint32_t codePoint) noexcept;

    /** The characters that change the direction in which text is laid out:
        ALM, LRM, RLM, the embeddings, overrides and isolates. */
    bool isBidiControl (std::uint32_t codePoint) noexcept;
}
