#include "SecureRandom.h"

#include <windows.h>
#include <bcrypt.h>

#include <limits>

namespace platform
{
bool fillSecureRandom (void* data, size_t size) noexcept
{
    if (size == 0)
        return true;
    if (data == nullptr || size > std::numeric_limits<ULONG>::max())
        return false;

    // The system-preferred generator needs no algorithm handle of our own.
    return BCryptGenRandom (nullptr, static_cast<PUCHAR> (data), static_cast<ULONG> (size),
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}
} // namespace platform
