/*
 * Hashes a buffer with OpenSSL's SHA-256, returning nothing when the call fails or writes an
 * unexpected length.
 */
#include "Sha256.h"

#include <openssl/evp.h>

namespace platform
{
std::optional<Sha256Digest> sha256 (const void* data, size_t size) noexcept
{
    Sha256Digest digest {};
    unsigned int length = 0;

    if (EVP_Digest (data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1
        || length != digest.size())
        return std::nullopt;

    return digest;
}
} // namespace platform
