/*
 * Small text helpers for blob names: a check that gives the reason a name is refused, strict
 * percent-decoding, and a shortened, printable form of a name for the log.
 */
#include "BlobNames.h"

#include <LogRedaction.h>

#include <algorithm>

namespace storage::blobnames
{
namespace
{
bool isSeparator (char c) noexcept { return c == '/' || c == '\\'; }

int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isContinuationByte (char c) noexcept { return ((unsigned char) c & 0xC0) == 0x80; }
} // namespace

const char* refusalOf (const std::string& name)
{
    if (name.empty())
        return "an empty name";

    if (name.find ('\0') != std::string::npos)
        return "a NUL character";

    // Walks the segments between '/' or '\\' separators. Because start may equal the size, a
    // trailing separator yields one empty last segment, and that segment is not refused. For a/./b
    // the middle segment is "." and the name is refused.
    std::string::size_type start = 0;
    while (start <= name.size())
    {
        auto end = start;
        while (end < name.size() && ! isSeparator (name[end]))
            ++end;

        const auto segment = name.compare (start, end - start, ".") == 0
                          || name.compare (start, end - start, "..") == 0;
        if (segment)
            return "a '.' or '..' segment";

        start = end + 1;
    }
    return nullptr;
}

std::optional<std::string> percentDecoded (const std::string& text)
{
    std::string out;
    out.reserve (text.size());

    for (std::string::size_type i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }

        // A '%' needs two characters after it: a text ending in "%4", or one holding a non-hex
        // digit as in "%G1", fails as a whole.
        if (i + 2 >= text.size())
            return std::nullopt;
        const auto high = hexValue (text[i + 1]);
        const auto low = hexValue (text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;

        out += (char) (high * 16 + low);
        i += 2;
    }
    return out;
}

std::string forLog (const std::string& name)
{
    std::string shown;
    shown.reserve (std::min (name.size(), maxLoggedNameBytes) + 3);

    for (const auto c : name)
        shown += ((unsigned char) c < 0x20 || c == 0x7f) ? '?' : c;

    if (shown.size() > maxLoggedNameBytes)
    {
        auto cut = maxLoggedNameBytes;
        // Backs off over UTF-8 continuation bytes so the cut falls on a character's first byte and
        // no character is split.
        while (cut > 0 && isContinuationByte (shown[cut]))
            --cut;
        shown.resize (cut);
        shown += "...";
    }
    return redactForLog (shown);
}
} // namespace storage::blobnames
