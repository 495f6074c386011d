#pragma once

#include <cstddef>
#include <string>

namespace platform
{
/** The most bytes one stored credential holds. The Windows Credential Manager
    refuses a generic credential with a larger blob; the Linux store keeps the
    same bound, so what fits on one platform fits on the other. */
constexpr std::size_t maxCredentialBlobBytes = 2560;

enum class CredentialDeletion
{
    deleted,
    notFound,
    failed
};

/** Stores blob under target in the current user's credential store, replacing
    what was there: a generic credential of the Windows Credential Manager, an
    item of the Secret Service's default collection on Linux. Blocks until the
    store answers. False when the store refused, or when blob is larger than
    maxCredentialBlobBytes. */
bool writeCredential (const std::string& target, const std::string& blob) noexcept;

/** What a read of the store found: the bytes stored under the target, none,
    or no answer. A store that cannot be reached, is locked or refuses is
    failed, never notFound: a caller that takes "nothing stored" as a fact
    (a logout that finds nothing left to remove, a refresh that finds the
    record gone) must not act on a store that did not answer. */
struct CredentialRead
{
    enum class Outcome
    {
        found,
        notFound,
        failed
    };

    Outcome outcome = Outcome::notFound;
    std::string blob;   // found only

    bool found() const noexcept { return outcome == Outcome::found; }
    bool failed() const noexcept { return outcome == Outcome::failed; }
};

/** The bytes stored under target. Blocks until the store answers. */
CredentialRead readCredential (const std::string& target) noexcept;

/** Removes what is stored under target. */
CredentialDeletion deleteCredential (const std::string& target) noexcept;
} // namespace platform
