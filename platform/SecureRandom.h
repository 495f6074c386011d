#pragma once

#include <cstddef>

namespace platform
{
/** Fills size bytes at data from the operating system's cryptographic random
    source (OpenSSL's generator on Linux, BCryptGenRandom on Windows). Any
    thread. False when the source failed; the bytes are then unusable. */
bool fillSecureRandom (void* data, size_t size) noexcept;
} // namespace platform
