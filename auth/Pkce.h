#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace auth
{
/** URL-safe Base64 ("-" and "_" in place of "+" and "/") without "=" padding. */
std::string base64UrlWithoutPadding (const std::uint8_t* data, std::size_t size);

/** A fresh PKCE code verifier: 32 bytes from the system's cryptographic random
    source, as 43 characters of URL-safe Base64. Empty when the source failed.
    Any thread. */
std::optional<std::string> makeCodeVerifier();

/** The S256 code challenge of a verifier: URL-safe Base64 of the SHA-256 of
    its characters, 43 characters. Empty when the digest failed. */
std::optional<std::string> codeChallengeS256 (const std::string& verifier);

/** A fresh state value: 16 bytes from the system's cryptographic random source
    as 32 lower-case hexadecimal digits. Empty when the source failed. */
std::optional<std::string> makeState();
} // namespace auth
