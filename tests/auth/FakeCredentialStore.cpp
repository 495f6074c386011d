#include "FakeCredentialStore.h"

#include "CredentialStore.h"

#include <mutex>

namespace fakestore
{
namespace
{
std::map<std::string, std::string> stored;
int writes = 0;
int refusedWrite = 0;

// The platform functions below may be called from several threads at once,
// as the system's store may; the test's own calls come from one.
std::mutex storeMutex;
} // namespace

std::map<std::string, std::string>& credentials() { return stored; }

void reset()
{
    stored.clear();
    writes = 0;
    refusedWrite = 0;
}

void refuseWrite (int n)
{
    refusedWrite = n == 0 ? 0 : writes + n;
}

int writeCount() { return writes; }
} // namespace fakestore

namespace platform
{
bool writeCredential (const std::string& target, const std::string& blob) noexcept
{
    using namespace fakestore;
    const std::scoped_lock lock (storeMutex);
    if (++writes == refusedWrite || blob.size() > maxCredentialBlobBytes)
        return false;

    stored[target] = blob;
    return true;
}

std::optional<std::string> readCredential (const std::string& target) noexcept
{
    const std::scoped_lock lock (fakestore::storeMutex);
    const auto it = fakestore::stored.find (target);
    if (it == fakestore::stored.end())
        return std::nullopt;
    return it->second;
}

CredentialDeletion deleteCredential (const std::string& target) noexcept
{
    const std::scoped_lock lock (fakestore::storeMutex);
    return fakestore::stored.erase (target) > 0 ? CredentialDeletion::deleted : CredentialDeletion::notFound;
}
} // namespace platform
