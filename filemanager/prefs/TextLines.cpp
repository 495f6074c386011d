/*
 * Splits folder_prefs.txt text into lines and trims ASCII white space, returning views into the
 * caller's text, which must outlive them.
 */
#include "TextLines.h"

namespace folderprefs
{
bool isSpace (char c) noexcept
{
    // The range '\t' to '\r' covers tab, LF, vertical tab, form feed and CR.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed (std::string_view text) noexcept
{
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

std::vector<std::string_view> splitLines (std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\r' && text[i] != '\n')
            continue;

        lines.push_back (text.substr (start, i - start));
        // A CR directly followed by LF ends one line, so "a\r\nb" gives "a" and "b" with no empty
        // line between them.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }

    lines.push_back (text.substr (start));
    return lines;
}
} // namespace folderprefs
