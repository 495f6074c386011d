#include "CredentialStore.h"

#include <libsecret/secret.h>

#include <dlfcn.h>

#include <memory>

namespace platform
{
namespace
{
// Items are found by their "target" attribute alone, under a schema of our own
// so that no other program's items match.
// GLib's type system cannot take a library that registered types being
// unloaded and loaded again: a host that unloads the plug-in and loads it
// once more would hang or crash in libsecret. Once the store is used, the
// libraries stay for the life of the process.
void keepSecretServiceLibrariesLoaded() noexcept
{
    for (const char* name : { "libsecret-1.so.0", "libgio-2.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0" })
        dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

const SecretSchema* credentialSchema() noexcept
{
    static const SecretSchema schema = [] {
        keepSecretServiceLibrariesLoaded();
        SecretSchema s {};
        s.name = "com.quillmere.Credential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = { "target", SECRET_SCHEMA_ATTRIBUTE_STRING };
        s.attributes[1] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        return s;
    }();
    return &schema;
}

struct ErrorHolder
{
    GError* error = nullptr;
    ~ErrorHolder() { if (error != nullptr) g_error_free (error); }
};

struct ValueUnref { void operator() (SecretValue* v) const noexcept { secret_value_unref (v); } };
} // namespace

bool writeCredential (const std::string& target, const std::string& blob) noexcept
{
    if (blob.size() > maxCredentialBlobBytes)
        return false;

    // The binary form keeps the bytes exactly as given, without a terminating zero.
    std::unique_ptr<SecretValue, ValueUnref> value (
        secret_value_new (blob.data(), static_cast<gssize> (blob.size()), "application/octet-stream"));
    if (value == nullptr)
        return false;

    ErrorHolder status;
    const auto stored = secret_password_store_binary_sync (credentialSchema(), SECRET_COLLECTION_DEFAULT,
                                                           target.c_str(), value.get(), nullptr, &status.error,
                                                           "target", target.c_str(), nullptr);
    return stored != FALSE && status.error == nullptr;
}

CredentialRead readCredential (const std::string& target) noexcept
{
    CredentialRead read;
    read.outcome = CredentialRead::Outcome::failed;

    try
    {
        // An error (no Secret Service on the bus, a locked collection the
        // user would not unlock) is no answer; only a lookup that ran and
        // matched nothing is "not found".
        ErrorHolder status;
        std::unique_ptr<SecretValue, ValueUnref> value (
            secret_password_lookup_binary_sync (credentialSchema(), nullptr, &status.error,
                                                "target", target.c_str(), nullptr));
        if (status.error != nullptr)
            return read;

        if (value == nullptr)
        {
            read.outcome = CredentialRead::Outcome::notFound;
            return read;
        }

        gsize length = 0;
        const auto* bytes = secret_value_get (value.get(), &length);
        read.blob.assign (bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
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
    ErrorHolder status;
    const auto removed = secret_password_clear_sync (credentialSchema(), nullptr, &status.error,
                                                     "target", target.c_str(), nullptr);
    if (status.error != nullptr)
        return CredentialDeletion::failed;

    return removed != FALSE ? CredentialDeletion::deleted : CredentialDeletion::notFound;
}
} // namespace platform
