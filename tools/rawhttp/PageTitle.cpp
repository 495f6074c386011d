/*
 * Finds an HTML page's first title element without regard to case by searching a lowercased copy,
 * then cuts the trimmed text out of the original page, so the title keeps its own case.
 */
#include "PageTitle.h"

#include <algorithm>
#include <cctype>

namespace rawhttp
{
namespace
{
std::string lower (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

std::string pageTitle (const std::string& html)
{
    const auto folded = lower (html);

    // "<title>" or "<title attr...>", not "<titles>".
    auto open = folded.find ("<title");
    while (open != std::string::npos)
    {
        // The index just past "<title": in "<titles>" it holds 's', so the search moves on, while
        // '>' or a space there marks a real title tag.
        const auto after = open + 6;
        if (after < folded.size() && (folded[after] == '>' || isSpace (folded[after])))
            break;
        open = folded.find ("<title", after);
    }
    if (open == std::string::npos)
        return {};

    const auto textStart = folded.find ('>', open);
    if (textStart == std::string::npos)
        return {};
    const auto textEnd = folded.find ("</title", textStart + 1);
    if (textEnd == std::string::npos)
        return {};

    auto first = textStart + 1;
    auto last = textEnd;
    // Trimming reads the original page with positions found in the lowercased copy, which line up
    // because lowercasing keeps one char for each char.
    while (first < last && isSpace (html[first]))
        ++first;
    while (last > first && isSpace (html[last - 1]))
        --last;
    return html.substr (first, last - first);
}
} // namespace rawhttp
