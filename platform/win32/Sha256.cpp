#include "Sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace platform
{
namespace
{
/** Closes the CNG handles whichever way the digest ends. */
struct CngHash
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    ~CngHash()
    {
        if (hash != nullptr)
            BCryptDestroyHash (hash);
        if (algorithm != nullptr)
            BCryptCloseAlgorithmProvider (algorithm, 0);
    }
};

bool succeeded (NTSTATUS status) noexcept { return status >= 0; }

// The one-shot BCryptHash exists from Windows 10 on; the steps below work on
// every supported version.
bool computeDigest (const void* data, size_t size, Sha256Digest& digest) noexcept
{
    CngHash cng;

    if (! succeeded (BCryptOpenAlgorithmProvider (&cng.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return false;

    if (! succeeded (BCryptCreateHash (cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0)))
        return false;

    // BCryptHashData takes a ULONG length, so large inputs go in slices.
    auto* bytes = static_cast<const UCHAR*> (data);
    while (size > 0)
    {
        const auto slice = static_cast<ULONG> (std::min<size_t> (size, std::numeric_limits<ULONG>::max()));
        if (! succeeded (BCryptHashData (cng.hash, const_cast<PUCHAR> (bytes), slice, 0)))
            return false;
        bytes += slice;
        size -= slice;
    }

    return succeeded (BCryptFinishHash (cng.hash, digest.data(), static_cast<ULONG> (digest.size()), 0));
}
} // namespace

std::optional<Sha256Digest> sha256 (const void* data, size_t size) noexcept
{
    Sha256Digest digest {};
    if (! computeDigest (data, size, digest))
        return std::nullopt;
    return digest;
}
} // namespace platform
