#include "CredentialStore.h"

#include <memory>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include "WideText.h"
#include <wincred.h>

namespace platform
{
using win32::widen;
// maxCredentialBlobBytes is the Windows SDK's CRED_MAX_CREDENTIAL_BLOB_SIZE,
// 5 * 512. MinGW's wincred.h still carries the older 512, so that macro is not
// used here.

namespace
{
struct CredentialFree { void operator() (PCREDENTIALW c) const noexcept { CredFree (c); } };
} // namespace

bool writeCredential (const std::string& target, const std::string& blob) noexcept
{
    try
    {
        if (blob.size() > maxCredentialBlobBytes)
            return false;

        auto name = widen (target);

        CREDENTIALW credential {};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = name.data();
        credential.CredentialBlobSize = static_cast<DWORD> (blob.size());
        credential.CredentialBlob = blob.empty() ? nullptr
                                                 : reinterpret_cast<LPBYTE> (const_cast<char*> (blob.data()));
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;

        // CredWriteW replaces a credential with the same target name and type.
        return CredWriteW (&credential, 0) != FALSE;
    }
    catch (...)
    {
        return false;
    }
}

CredentialRead readCredential (const std::string& target) noexcept
{
    CredentialRead read;
    read.outcome = CredentialRead::Outcome::failed;

    try
    {
        const auto name = widen (target);

        // Only ERROR_NOT_FOUND says there is none. Any other failure (the
        // Credential Manager's service not running, a logon session without
        // credentials, no memory) is no answer.
        PCREDENTIALW raw = nullptr;
        if (CredReadW (name.c_str(), CRED_TYPE_GENERIC, 0, &raw) == FALSE)
        {
            if (GetLastError() == ERROR_NOT_FOUND)
                read.outcome = CredentialRead::Outcome::notFound;
            return read;
        }

        if (raw == nullptr)
            return read;

        const std::unique_ptr<CREDENTIALW, CredentialFree> credential (raw);
        if (credential->CredentialBlob != nullptr)
            read.blob.assign (reinterpret_cast<const char*> (credential->CredentialBlob), credential->CredentialBlobSize);

        read.outcome = CredentialRead::Outcome::found;
        return read;
    }
    catch (...)
    {
        read.blob.clear();
        read.outcome = CredentialRead::Outcome::failed;
        return read;
    }
}

CredentialDeletion deleteCredential (const std::string& target) noexcept
{
    try
    {
        if (CredDeleteW (widen (target).c_str(), CRED_TYPE_GENERIC, 0) != FALSE)
            return CredentialDeletion::deleted;

        return GetLastError() == ERROR_NOT_FOUND ? CredentialDeletion::notFound : CredentialDeletion::failed;
    }
    catch (...)
    {
        return CredentialDeletion::failed;
    }
}
} // namespace platform
