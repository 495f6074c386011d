/*
 * Fills a buffer from OpenSSL's generator. An empty request succeeds at once, and a size above
 * INT_MAX fails because RAND_bytes takes an int.
 */
#include "SecureRandom.h"

#include <openssl/rand.h>

#include <climits>

namespace platform
{
bool fillSecureRandom (void* data, size_t size) noexcept
{
    if (size == 0)
        return true;
    if (data == nullptr || size > static_cast<size_t> (INT_MAX))
        return false;

    return RAND_bytes (static_cast<unsigned char*> (data), static_cast<int> (size)) == 1;
}
} // namespace platform
