// folder_prefs.txt as anything may have left it, with the Projects page's
// sort line written into it: the page's order reads back, writing twice
// changes nothing more, every line ends in CRLF, and every line of the Files
// page comes back unchanged and in its order. The input: one byte for the
// order, then the file.

#include "FuzzCheck.h"
#include "ProjectListSortLine.h"

#include <string_view>
#include <vector>

namespace
{
namespace sortline = pages::projectlistsort;

bool isSpace (char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::vector<std::string> lines (const std::string& text)
{
    std::vector<std::string> out (1);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' || text[i] == '\n')
        {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.emplace_back();
        }
        else
        {
            out.back() += text[i];
        }
    }
    return out;
}

/** The lines a writer of the Projects page must keep: not blank, and not
    (even indented) the page's own line. */
std::vector<std::string> othersLines (const std::string& text)
{
    std::vector<std::string> kept;
    for (const auto& line : lines (text))
    {
        std::size_t first = 0;
        while (first < line.size() && isSpace (line[first]))
            ++first;
        if (first < line.size() && std::string_view (line).substr (first).rfind (sortline::prefix, 0) != 0)
            kept.push_back (line);
    }
    return kept;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input (data, size);
    const bool ascending = (input.byte() & 1) != 0;
    const auto before = input.rest();

    const auto written = sortline::withOrder (before, ascending);
    fuzz::require (sortline::readAscending (written) == ascending, "the order written reads back");
    fuzz::require (sortline::withOrder (written, ascending) == written, "writing again changes nothing");
    fuzz::require (sortline::withOrder (written, ! ascending) == sortline::withOrder (before, ! ascending),
                   "a later toggle gives what one write would");

    const std::string ownLine = std::string (sortline::prefix) + (ascending ? "asc" : "desc") + "\r\n";
    fuzz::require (written.size() >= ownLine.size() && written.compare (written.size() - ownLine.size(), ownLine.size(), ownLine) == 0,
                   "the page's line comes last");

    for (std::size_t i = 0; i < written.size(); ++i)
    {
        if (written[i] == '\r')
            fuzz::require (i + 1 < written.size() && written[i + 1] == '\n', "a CR only before LF");
        if (written[i] == '\n')
            fuzz::require (i > 0 && written[i - 1] == '\r', "every line ends in CRLF");
    }

    fuzz::require (othersLines (written) == othersLines (before), "the other lines stay, unchanged and in order");
    return 0;
}
