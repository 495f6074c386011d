#include "FakeCredentialStore.h"

#include "CredentialStore.h"

#include <vector>

namespace fakestore
{
namespace
{
std::map<std::string, std::string> stored;
int writes = 0;
int refusedWrite = 0;
std::vector<std::pair<Operation, std::string>> failing;

bool fails (Operation operation, const std::string& target)
{
    for (const auto& [failingOperation, prefix] : failing)
        if (failingOperation == operation && target.compare (0, prefix.size(), prefix) == 0)
            return true;
    return false;
}
} // namespace

std::map<std::string, std::string>& credentials() { return stored; }

void reset()
{
    stored.clear();
    writes = 0;
    refusedWrite = 0;
    failing.clear();
}

void refuseWrite (int n)
{
    refusedWrite = n == 0 ? 0 : writes + n;
}

void failEvery (Operation operation, const std::string& targetPrefix)
{
    failing.emplace_back (operation, targetPrefix);
}

int writeCount() { return writes; }
} // namespace fakestore

namespace platform
{
using fakestore::Operation;

bool writeCredential (const std::string& target, const std::string& blob) noexcept
{
    using namespace fakestore;
    if (++writes == refusedWrite || fails (Operation::write, target) || blob.size() > maxCredentialBlobBytes)
        return false;

    stored[target] = blob;
    return true;
}

CredentialRead readCredential (const std::string& target) noexcept
{
    CredentialRead read;
    if (fakestore::fails (Operation::read, target))
    {
        read.outcome = CredentialRead::Outcome::failed;
        return read;
    }

    const auto it = fakestore::stored.find (target);
    if (it != fakestore::stored.end())
    {
        read.outcome = CredentialRead::Outcome::found;
        read.blob = it->second;
    }
    return read;
}

CredentialDeletion deleteCredential (const std::string& target) noexcept
{
    if (fakestore::fails (Operation::remove, target))
        return CredentialDeletion::failed;
    return fakestore::stored.erase (target) > 0 ? CredentialDeletion::deleted : CredentialDeletion::notFound;
}
} // namespace platform
