#pragma once

#include <optional>
#include <string>
#include <string_view>

/** How a scope's blobs are named: prefix + relative path, folders joined by
    "/", an empty folder held by a zero-length marker whose relative path ends
    with "/". Pure functions; any thread. */
namespace listing::layout
{
    /** The rest of the blob name after the prefix; empty when the name does not
        begin with it (every name begins with an empty prefix). */
    std::optional<std::string> relativePathOf (const std::string& blobName, const std::string& prefix);

    /** True for a listed relative path the tree does not show: one holding two
        consecutive dots anywhere (also inside a name), a backslash, or a byte
        from 0x01 to 0x1F. Bytes from 0x80 up (UTF-8) are accepted. */
    bool isRefusedByTree (std::string_view relativePath);

    /** True when the relative path names a folder marker (ends with "/"). */
    bool isFolderMarker (const std::string& relativePath);

    /** The container a listing is written to when its SAS URL names none. */
    inline constexpr const char* defaultContainerName = "quelby";

    /** The common ending of the storage accounts' host names in the grants. */
    inline constexpr const char* blobServiceHostSuffix = ".blob.core.windows.net";

    /** The container named by a SAS URL of the blob service: the URL must
        begin with "https://" and hold the host suffix followed by "/"; the name
        is what follows up to the first "?" or the end. Absent otherwise, also
        when that name is empty. */
    std::optional<std::string> parseContainerFromSasUrl (const std::string& sasUrl);

    /** parseContainerFromSasUrl, or defaultContainerName. */
    std::string containerNameOf (const std::string& sasUrl);

    /** A prefix as a log line may show it: a segment that holds an "@" (a
        backend may name a user's folder after the e-mail address) becomes
        "<e-mail>", then the name rules of the blob client's log apply
        (control characters, length, redaction). */
    std::string prefixForLog (const std::string& prefix);

    /** The storage account part of the URL's host ("acct" of
        "https://acct.blob.core.windows.net/..."), safe to log; empty when the
        URL holds no "://" followed later by the host suffix. */
    std::string storageAccountOf (const std::string& sasUrl);
}
