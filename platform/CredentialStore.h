#pragma once

#include <cstddef>
#include <optional>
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

/** The bytes stored under target; nothing when there are none or the store
    cannot be reached. */
std::optional<std::string> readCredential (const std::string& target) noexcept;

/** Removes what is stored under target. */
CredentialDeletion deleteCredential (const std::string& target) noexcept;
} // namespace platform
