#pragma once

#include <optional>
#include <string>

namespace storage
{
/** A container or blob URL that carries its shared-access signature in the
    query, split so that blob names and request parameters can be added.

    Only "https://" is accepted, and plain "http://" only for a loopback host
    (127.0.0.1, localhost, [::1]), where the local storage emulator listens:
    a SAS sent in clear text to any other host would give the grant away.
    Immutable; any thread. */
class SasUrl
{
public:
    /** Empty when the text is not such a URL, or when its path has a '.' or
        '..' segment (escaped or not): the HTTP stack would resolve it into
        another path than the one the grant names. */
    static std::optional<SasUrl> parse (const std::string& text);

    /** True for "http://" to a loopback host, false for "https://". */
    bool isLoopbackHttp() const noexcept { return loopbackHttp; }

    /** Scheme, host, port and path, without the query; safe to log. */
    const std::string& getBase() const noexcept { return base; }

    /** The query without its "?": the signature and its fields. */
    const std::string& getQuery() const noexcept { return query; }

    /** The URL of a blob inside this container URL, name escaped segment by segment. */
    SasUrl withBlobName (const std::string& blobName) const;

    /** The full URL with further query parameters (already escaped) after the signature. */
    std::string toString (const std::string& extraParameters = {}) const;

    /** Escapes each '/'-separated segment of a blob name on its own, keeping the
        slashes (and so empty segments and a trailing slash). */
    static std::string escapeBlobName (const std::string& blobName);

    /** Percent-escapes everything but ASCII letters, digits and - . _ ~ */
    static std::string escapeComponent (const std::string& text);

private:
    SasUrl (std::string base, std::string query, bool loopbackHttp);

    std::string base;
    std::string query;
    bool loopbackHttp = false;
};
} // namespace storage
