/*
 * Points credential lock names at a prefix that UnmakeableLocks controls and blocks the lock of
 * each of the four providers listed, so no credential lock can be made while this object lives.
 */
#include "UnmakeableCredentialLocks.h"

#include "CredentialLocking.h"
#include "UnmakeableLocks.h"

namespace sessiontest
{
UnmakeableCredentialLocks::UnmakeableCredentialLocks()
    : locks (std::make_unique<platformtest::UnmakeableLocks>()),
      previousPrefix (CredentialLocking::lockNamePrefixForTesting())
{
    CredentialLocking::setLockNamePrefixForTesting (locks->getPrefix());
    for (const auto provider : { OAuthProvider::google, OAuthProvider::github, OAuthProvider::discord, OAuthProvider::microsoft })
        locks->block (CredentialLocking::lockName (provider));
}

UnmakeableCredentialLocks::~UnmakeableCredentialLocks()
{
    // Puts back the prefix that was in force before, so later tests make their locks under the
    // usual names again.
    CredentialLocking::setLockNamePrefixForTesting (previousPrefix);
}
} // namespace sessiontest
