#pragma once

#include <optional>
#include <string>
#include <utility>

namespace storage
{
/** Why a blob-service call failed.

    status is the HTTP status of the service's answer, or 0 when no answer
    came (no connection, time-out, a local file that could not be read or
    written, an argument refused before anything was sent). errorCode is the
    service's x-ms-error-code ("BlobNotFound", "AuthenticationFailed", ...),
    empty when the service gave none. message is safe to log: it never holds
    a SAS signature. */
struct BlobError
{
    int status = 0;
    std::string errorCode;
    std::string message;

    /** "HTTP 403 AuthenticationFailed: ..." or the message alone. */
    std::string describe() const;

    /** A failure found here, before or without an answer of the service. */
    static BlobError local (std::string message)
    {
        BlobError e;
        e.message = std::move (message);
        return e;
    }
};

/** A value or the BlobError that prevented it. */
template <typename T>
class Result
{
public:
    Result (T v) : value (std::move (v)) {}
    Result (BlobError e) : error (std::move (e)) {}

    bool ok() const noexcept                { return value.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    /** Only when ok(). */
    const T& get() const&   { return *value; }
    T& get() &              { return *value; }
    T&& take() &&           { return std::move (*value); }

    /** Only when !ok(). */
    const BlobError& getError() const noexcept { return error; }

private:
    std::optional<T> value;
    BlobError error;
};

/** Success without a value, or the failure. */
template <>
class Result<void>
{
public:
    Result() = default;
    Result (BlobError e) : failed (true), error (std::move (e)) {}

    bool ok() const noexcept                { return ! failed; }
    explicit operator bool() const noexcept { return ok(); }
    const BlobError& getError() const noexcept { return error; }

private:
    bool failed = false;
    BlobError error;
};
} // namespace storage
