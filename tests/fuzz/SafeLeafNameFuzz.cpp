// A file name the server gave a listed item, made into the name of the file a
// drag hands the host. Whatever the name, the result is one plain file
// directly inside the drag's folder that shows what it is: no separator, no
// control or bidi character, no trailing dot or space, never a name Windows
// takes for a device, never empty, "." or "..".
//
// The input: valid UTF-8 is the name as it is; anything else is read as code
// points, three bytes each, so that every character can be reached.

#include "FuzzCheck.h"

#include <SafeLeafName.h>

#include <cstring>
#include <string>

namespace
{
juce::String nameOf (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    if (juce::CharPointer_UTF8::isValidString (text, static_cast<int> (size)))
        return juce::String::fromUTF8 (text, static_cast<int> (size));

    juce::String name;
    for (std::size_t i = 0; i + 2 < size; i += 3)
    {
        const auto c = static_cast<juce::juce_wchar> ((data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)) % 0x110000);
        if (c != 0 && (c < 0xd800 || c > 0xdfff))
            name += c;
    }
    return name;
}

bool isControlOrBidi (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f)
        || c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

/** Windows' own reading, written out again: the part before the first dot,
    without trailing spaces, in any case, against the documented devices. */
bool isDeviceName (const juce::String& leaf)
{
    auto stem = leaf.upToFirstOccurrenceOf (".", false, false).toStdString();
    while (! stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (auto& c : stem)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char> (c - 'a' + 'A');

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == device)
            return true;

    for (const auto* prefix : { "COM", "LPT" })
    {
        if (stem.rfind (prefix, 0) != 0)
            continue;
        const auto number = stem.substr (3);
        if (number.size() == 1 && number[0] >= '0' && number[0] <= '9')
            return true;
        for (const auto* superscript : { "\xc2\xb9", "\xc2\xb2", "\xc2\xb3" })
            if (number == superscript)
                return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto leaf = dragout::makeSafeLeafName (nameOf (data, size));

    fuzz::require (leaf.isNotEmpty(), "never empty");
    fuzz::require (leaf != "." && leaf != "..", "never . or ..");
    fuzz::require (leaf.length() <= dragout::maxLeafLength, "capped");
    fuzz::require (! leaf.endsWithChar ('.') && ! leaf.endsWithChar (' '), "no trailing dot or space");
    fuzz::require (! isDeviceName (leaf), "never a name Windows takes for a device");

    for (auto p = leaf.getCharPointer(); ! p.isEmpty(); ++p)
    {
        fuzz::require (! isControlOrBidi (*p), "no control or bidi character");
        const bool ascii = *p < 0x80;
        fuzz::require (! ascii || std::strchr ("/\\:*?\"<>|", static_cast<int> (*p)) == nullptr,
                       "no separator, stream or character Windows refuses");
    }

    // A path check only: nothing is created.
    const juce::File folder ("/quillmere-fuzz/quelby_drag/drag-0000000000000001");
    const auto child = dragout::childInside (folder, leaf);
    fuzz::require (child != juce::File() && child.getParentDirectory() == folder, "stays inside the folder");
    return 0;
}
