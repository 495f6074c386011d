// Building and reading the DROPFILES block of a CF_HDROP drag, as bytes.

#include "DropFilesBlock.h"

#include <optional>

namespace dragdrop::dropfiles
{
namespace
{
// Strict UTF-8 to UTF-16: a bad lead or continuation byte, a cut-off sequence, an overlong form, a
// surrogate code or a value above U+10FFFF makes the whole result empty instead of being replaced.
std::optional<std::u16string> utf8ToUtf16 (const std::string& text)
{
    std::u16string out;
    out.reserve (text.size());
    std::size_t i = 0;

    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;

        // The lead byte's high bits give the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; a stray continuation byte or 0xF8 and up fails.
        if (lead < 0x80)            { code = lead; }
        else if ((lead >> 5) == 6)  { code = lead & 0x1fu; extra = 1; }
        else if ((lead >> 4) == 14) { code = lead & 0x0fu; extra = 2; }
        else if ((lead >> 3) == 30) { code = lead & 0x07u; extra = 3; }
        else                        { return std::nullopt; }

        if (i + extra >= text.size())
            return std::nullopt;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto next = static_cast<unsigned char> (text[i + k]);
            if ((next >> 6) != 2)
                return std::nullopt;
            code = (code << 6) | (next & 0x3fu);
        }

        // Each length has a smallest code it may carry: C3 A9 decodes to 0xE9 and passes, while C0
        // 80 decodes to 0, below 0x80, and is refused as overlong.
        static constexpr std::uint32_t smallest[] { 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return std::nullopt;

        // Codes above the basic plane become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (code >= 0x10000)
        {
            code -= 0x10000;
            out.push_back (static_cast<char16_t> (0xd800 + (code >> 10)));
            out.push_back (static_cast<char16_t> (0xdc00 + (code & 0x3ffu)));
        }
        else
        {
            out.push_back (static_cast<char16_t> (code));
        }

        i += extra + 1;
    }

    return out;
}

std::optional<std::string> utf16ToUtf8 (const std::u16string& text)
{
    std::string out;
    out.reserve (text.size() * 3);

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        std::uint32_t code = text[i];

        // A low surrogate with no high one before it fails, as does a high one not followed by a
        // low one.
        if (code >= 0xdc00 && code <= 0xdfff)
            return std::nullopt;

        if (code >= 0xd800 && code <= 0xdbff)
        {
            if (i + 1 >= text.size() || text[i + 1] < 0xdc00 || text[i + 1] > 0xdfff)
                return std::nullopt;
            code = 0x10000 + ((code - 0xd800) << 10) + (text[i + 1] - 0xdc00u);
            ++i;
        }

        if (code < 0x80)
        {
            out.push_back (static_cast<char> (code));
        }
        else if (code < 0x800)
        {
            out.push_back (static_cast<char> (0xc0 | (code >> 6)));
            out.push_back (static_cast<char> (0x80 | (code & 0x3f)));
        }
        else if (code < 0x10000)
        {
            out.push_back (static_cast<char> (0xe0 | (code >> 12)));
            out.push_back (static_cast<char> (0x80 | ((code >> 6) & 0x3f)));
            out.push_back (static_cast<char> (0x80 | (code & 0x3f)));
        }
        else
        {
            out.push_back (static_cast<char> (0xf0 | (code >> 18)));
            out.push_back (static_cast<char> (0x80 | ((code >> 12) & 0x3f)));
            out.push_back (static_cast<char> (0x80 | ((code >> 6) & 0x3f)));
            out.push_back (static_cast<char> (0x80 | (code & 0x3f)));
        }
    }

    return out;
}

void putWord (std::vector<std::uint8_t>& block, std::size_t offset, std::uint32_t value)
{
    for (std::size_t k = 0; k < 4; ++k)
        block[offset + k] = static_cast<std::uint8_t> (value >> (8 * k));
}

std::uint32_t getWord (const std::uint8_t* data, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k)
        value |= static_cast<std::uint32_t> (data[offset + k]) << (8 * k);
    return value;
}

std::vector<std::string> readWide (const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    std::vector<std::string> names;
    std::u16string name;

    // Reads two-byte little-endian units; an odd last byte is ignored, and a name not closed by a
    // zero unit before size is not returned.
    for (; offset + 2 <= size; offset += 2)
    {
        const auto unit = static_cast<char16_t> (data[offset] | (data[offset + 1] << 8));

        if (unit != 0)
        {
            name.push_back (unit);
            continue;
        }

        // An empty name means two zero units in a row, the end of the list.
        if (name.empty())
            break;

        // A name that is not valid UTF-16 is skipped, and reading goes on with the next one.
        if (auto utf8 = utf16ToUtf8 (name))
            names.push_back (std::move (*utf8));
        name.clear();
    }

    return names;
}

std::vector<std::string> readNarrow (const std::uint8_t* data, std::size_t size, std::size_t offset)
{
    std::vector<std::string> names;
    std::string name;
    bool asciiOnly = true;

    for (; offset < size; ++offset)
    {
        const auto byte = data[offset];

        if (byte != 0)
        {
            name.push_back (static_cast<char> (byte));
            asciiOnly = asciiOnly && byte < 0x80;
            continue;
        }

        if (name.empty())
            break;

        // Names with any byte of 0x80 or above are skipped; the ASCII ones around them are kept.
        if (asciiOnly)
            names.push_back (std::move (name));
        name.clear();
        asciiOnly = true;
    }

    return names;
}
} // namespace

std::vector<std::uint8_t> build (const std::vector<std::string>& utf8Paths)
{
    if (utf8Paths.empty())
        return {};

    std::u16string names;
    for (const auto& path : utf8Paths)
    {
        auto wide = utf8ToUtf16 (path);
        // One path that fails to convert or is empty voids the whole block.
        if (! wide || wide->empty())
            return {};
        names += *wide;
        names.push_back (u'\0');
    }
    names.push_back (u'\0');

    // The names follow the header as UTF-16LE, each ending in a zero unit, with one more zero
    // closing the list: paths of 3 and 5 units take 3+1+5+1+1 = 11 units, 22 bytes.
    std::vector<std::uint8_t> block (headerSize + 2 * names.size(), 0);
    putWord (block, 0, static_cast<std::uint32_t> (headerSize));
    // The word at 0 points past the header to the names, and a nonzero word at 16 marks them wide,
    // which read() checks; the rest of the header stays zero.
    putWord (block, 16, 1);

    for (std::size_t i = 0; i < names.size(); ++i)
    {
        block[headerSize + 2 * i]     = static_cast<std::uint8_t> (names[i] & 0xff);
        block[headerSize + 2 * i + 1] = static_cast<std::uint8_t> (names[i] >> 8);
    }

    return block;
}

std::vector<std::string> read (const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr || size < headerSize)
        return {};

    // The name offset must lie inside the data and not inside the header; otherwise there are no
    // names.
    const std::size_t offset = getWord (data, 0);
    if (offset < headerSize || offset >= size)
        return {};

    return getWord (data, 16) != 0 ? readWide (data, size, offset)
                                   : readNarrow (data, size, offset);
}
} // namespace dragdrop::dropfiles
