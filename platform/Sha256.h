#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform
{
using Sha256Digest = std::array<uint8_t, 32>;

/** The SHA-256 digest of size bytes at data, computed by the platform's own
    cryptography (OpenSSL on Linux, CNG on Windows). Any thread. Empty if the
    provider fails; data may be null when size is 0. */
std::optional<Sha256Digest> sha256 (const void* data, size_t size) noexcept;
} // namespace platform
