#include "UploadNames.h"

#include <BlobPathRules.h>

namespace uploadnames
{
std::string numberedVariant (const std::string& relativeBlobPath, int n)
{
    const auto slash = relativeBlobPath.rfind ('/');
    const auto folder = slash == std::string::npos ? std::string() : relativeBlobPath.substr (0, slash + 1);
    const auto name = slash == std::string::npos ? relativeBlobPath : relativeBlobPath.substr (slash + 1);

    // A leading dot starts the name, not an extension: ".env" has none.
    const auto dot = name.rfind ('.');
    const bool hasExtension = dot != std::string::npos && dot != 0;
    const auto stem = hasExtension ? name.substr (0, dot) : name;
    const auto extension = hasExtension ? name.substr (dot) : std::string();

    return folder + stem + " (" + std::to_string (n) + ")" + extension;
}

const char* refusalOf (const std::string& relativeBlobPath)
{
    if (relativeBlobPath.empty() || relativeBlobPath.back() == '/')
        return "no file name";
    // The folder part comes from the tree as listed; the same rules the tree applies.
    return listing::pathrules::refusalOfPath (relativeBlobPath, listing::pathrules::PathSource::listed);
}
} // namespace uploadnames
