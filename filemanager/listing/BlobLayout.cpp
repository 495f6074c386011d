/*
 * Pure string helpers for how a scope's blobs are named. They split a listed name into prefix and
 * relative path, spot the names the tree skips and folder markers, and read the container and
 * storage account out of a SAS URL. They also give a prefix in a form a log may show, with
 * segments that look like e-mail addresses masked.
 */
#include "BlobLayout.h"

#include <BlobNames.h>

namespace listing::layout
{
std::optional<std::string> relativePathOf (const std::string& blobName, const std::string& prefix)
{
    // A name shorter than the prefix compares unequal here and yields nothing; an empty prefix
    // gives back the whole name.
    if (blobName.compare (0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return blobName.substr (prefix.size());
}

bool isRefusedByTree (std::string_view relativePath)
{
    // Holds the byte before c, so "a..b" is caught at its second dot; starting at 0 means the
    // first byte pairs with nothing.
    char previous = 0;
    for (const char c : relativePath)
    {
        const auto byte = static_cast<unsigned char> (c);
        if (c == '\\' || (byte >= 0x01 && byte <= 0x1f) || (c == '.' && previous == '.'))
            return true;
        previous = c;
    }
    return false;
}

bool isFolderMarker (const std::string& relativePath)
{
    return ! relativePath.empty() && relativePath.back() == '/';
}

std::optional<std::string> parseContainerFromSasUrl (const std::string& sasUrl)
{
    static const std::string scheme = "https://";
    if (sasUrl.size() <= 7 || sasUrl.compare (0, scheme.size(), scheme) != 0)
        return std::nullopt;

    const std::string suffixAndSlash = std::string (blobServiceHostSuffix) + "/";
    if (sasUrl.size() <= 22)
        return std::nullopt;

    const auto at = sasUrl.find (suffixAndSlash);
    if (at == std::string::npos)
        return std::nullopt;

    const auto start = at + suffixAndSlash.size();
    const auto end = sasUrl.find ('?', start);
    auto name = sasUrl.substr (start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty())
        return std::nullopt;
    return name;
}

std::string containerNameOf (const std::string& sasUrl)
{
    return parseContainerFromSasUrl (sasUrl).value_or (defaultContainerName);
}

std::string prefixForLog (const std::string& prefix)
{
    std::string shown;
    for (std::size_t start = 0; start <= prefix.size();)
    {
        auto slash = prefix.find ('/', start);
        if (slash == std::string::npos)
            slash = prefix.size();
        const auto segment = prefix.substr (start, slash - start);
        shown += segment.find ('@') != std::string::npos ? "<e-mail>" : segment;
        if (slash < prefix.size())
            shown += '/';
        start = slash + 1;
    }
    return storage::blobnames::forLog (shown);
}

std::string storageAccountOf (const std::string& sasUrl)
{
    const auto schemeEnd = sasUrl.find ("://");
    if (schemeEnd == std::string::npos)
        return {};
    const auto start = schemeEnd + 3;
    const auto suffix = sasUrl.find (blobServiceHostSuffix, start);
    if (suffix == std::string::npos)
        return {};

    auto account = sasUrl.substr (start, suffix - start);
    // Only a plain host label: anything else (a path, a query, user info) is not an account name.
    for (const char c : account)
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return {};
    return account;
}
} // namespace listing::layout
