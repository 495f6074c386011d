/*
 * Makes PKCE verifiers and challenges and the state value. Random bytes from the platform source
 * are encoded as unpadded URL-safe Base64, or as hex for the state. When the random source or the
 * digest fails, the result is nullopt, never a weaker value.
 */
#include "Pkce.h"

#include "SecureRandom.h"
#include "Sha256.h"

#include <array>

namespace auth
{
std::string base64UrlWithoutPadding (const std::uint8_t* data, std::size_t size)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

    std::string text;
    // Exact unpadded length: 32 bytes give (128 + 2) / 3 = 43 characters.
    text.reserve ((size * 4 + 2) / 3);

    std::size_t i = 0;
    // Each three bytes form 24 bits, which become four 6-bit alphabet indices, high bits first.
    for (; i + 3 <= size; i += 3)
    {
        const auto group = (std::uint32_t (data[i]) << 16) | (std::uint32_t (data[i + 1]) << 8) | data[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }

    const auto rest = size - i;
    // A trailing byte gives two characters and two trailing bytes give three, with the unused low
    // bits zero. For 32 bytes, 10 groups and 2 left over give 40 + 3 = 43.
    if (rest == 1)
    {
        const auto group = std::uint32_t (data[i]) << 16;
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
    }
    else if (rest == 2)
    {
        const auto group = (std::uint32_t (data[i]) << 16) | (std::uint32_t (data[i + 1]) << 8);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
    }

    return text;
}

std::optional<std::string> makeCodeVerifier()
{
    std::array<std::uint8_t, 32> bytes {};
    if (! platform::fillSecureRandom (bytes.data(), bytes.size()))
        return std::nullopt;
    return base64UrlWithoutPadding (bytes.data(), bytes.size());
}

std::optional<std::string> codeChallengeS256 (const std::string& verifier)
{
    // The digest covers the verifier's characters; its 32 bytes encode to 43 characters.
    const auto digest = platform::sha256 (verifier.data(), verifier.size());
    if (! digest)
        return std::nullopt;
    return base64UrlWithoutPadding (digest->data(), digest->size());
}

std::optional<std::string> makeState()
{
    std::array<std::uint8_t, 16> bytes {};
    if (! platform::fillSecureRandom (bytes.data(), bytes.size()))
        return std::nullopt;

    static constexpr char digits[] = "0123456789abcdef";
    std::string state;
    for (auto byte : bytes)
    {
        // High nibble first, so byte 0x3a becomes "3a"; 16 bytes give 32 digits.
        state += digits[byte >> 4];
        state += digits[byte & 15];
    }
    return state;
}
} // namespace auth
