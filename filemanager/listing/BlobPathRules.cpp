/*
 * Decides whether a relative blob path or a typed name may be created or sent, returning a short
 * reason phrase for the first rule broken or nullptr. refusalOfPath checks the whole-path length
 * against the prefix and splits off a marker's trailing slash. It then walks the segments and
 * hands each non-empty one to refusalOfSegment; refusalOfName and isAtOrUnder build on the same
 * rules.
 */
#include "BlobPathRules.h"
#include "Utf8Scan.h"

#include <string_view>

namespace listing::pathrules
{
namespace
{
const char* refusalOfSegment (std::string_view segment)
{
    if (segment == "." || segment == "..")
        return "a '.' or '..' segment";
    if (segment.size() > maxSegmentBytes)
        return "a name longer than 255 bytes";

    // Walks the text code point by code point, so the checks run in this order and the first one
    // that fails names the refusal; the dot check looks at the next raw byte.
    for (std::size_t pos = 0; pos < segment.size();)
    {
        const auto decoded = utf8::decodeAt (segment, pos);
        if (decoded.codePoint == utf8::invalidCodePoint)
            return "text that is not UTF-8";
        if (utf8::isControl (decoded.codePoint))
            return "a control character";
        if (utf8::isBidiControl (decoded.codePoint))
            return "a character that changes the text direction";
        if (decoded.codePoint == '\\')
            return "a backslash";
        if (decoded.codePoint == '.' && pos + 1 < segment.size() && segment[pos + 1] == '.')
            return "two dots in a row";
        pos += decoded.length;
    }
    return nullptr;
}
} // namespace

const char* refusalOfPath (const std::string& relativePath, PathSource source, std::size_t prefixBytes)
{
    if (relativePath.empty())
        return "an empty path";
    // Written so no unsigned subtraction wraps. With prefixBytes 1000, the path may hold at most
    // 24 bytes; a prefixBytes of 1024 or more refuses every path.
    if (prefixBytes >= maxPathBytes || relativePath.size() > maxPathBytes - prefixBytes)
        return "a path longer than 1024 bytes";

    const std::string_view path (relativePath);
    // A folder marker's trailing "/" ends the path; it is not an empty segment.
    const auto body = path.back() == '/' ? path.substr (0, path.size() - 1) : path;
    if (body.empty())
        return "an empty path";

    std::size_t segments = 0;
    for (std::size_t start = 0;;)
    {
        const auto slash = body.find ('/', start);
        const auto segment = body.substr (start, slash == std::string_view::npos ? std::string_view::npos : slash - start);

        if (segment.empty())
        {
            if (source == PathSource::typedByUser)
                return "an empty name between slashes";
        }
        else if (const auto* refusal = refusalOfSegment (segment))
        {
            return refusal;
        }

        // Empty listed segments count toward this limit as well, so "a//b" uses three of them.
        if (++segments > maxSegments)
            return "more than 254 folder levels";
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }

    // A listed path of nothing but slashes names no file or folder.
    if (body.find_first_not_of ('/') == std::string_view::npos)
        return "an empty path";
    return nullptr;
}

const char* refusalOfName (const std::string& name)
{
    // Checked first because refusalOfPath would accept "docs/" as a folder marker.
    if (name.find ('/') != std::string::npos)
        return "a slash in the name";
    return refusalOfPath (name, PathSource::typedByUser);
}

bool isAtOrUnder (const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.compare (0, folder.size(), folder) != 0)
        return false;
    // For folder "a" and path "ab", the prefix matches but the next byte is 'b', not '/', so the
    // result is false.
    return path.size() == folder.size() || path[folder.size()] == '/';
}
} // namespace listing::pathrules
