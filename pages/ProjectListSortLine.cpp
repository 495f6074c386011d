#include "ProjectListSortLine.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "TextLines.h"
#include "WholeFile.h"

#include <string_view>
#include <vector>

namespace pages::projectlistsort
{
namespace
{
using folderprefs::splitLines;
using folderprefs::trimmed;

bool isBlank (std::string_view line) noexcept
{
    return trimmed (line).empty();
}

bool startsWithPrefix (std::string_view line) noexcept
{
    return line.substr (0, std::string_view (prefix).size()) == prefix;
}
} // namespace

bool readAscending (const std::string& fileText)
{
    bool ascending = true;

    for (const auto line : splitLines (trimmed (fileText)))
        if (startsWithPrefix (line))
            ascending = trimmed (line.substr (std::string_view (prefix).size())) != "desc";

    return ascending;
}

std::string withOrder (const std::string& fileText, bool ascending)
{
    // Every line that is (or, indented, looks like) this page's line goes:
    // the one written below replaces them all. An indented one is dropped too,
    // so that writing twice gives the same file as writing once.
    std::vector<std::string_view> kept;
    for (const auto line : splitLines (fileText))
        if (! startsWithPrefix (trimmed (line)))
            kept.push_back (line);

    std::size_t first = 0, last = kept.size();
    while (first < last && isBlank (kept[first]))
        ++first;
    while (last > first && isBlank (kept[last - 1]))
        --last;

    std::string text;
    text.reserve (fileText.size() + 32);

    for (auto i = first; i < last; ++i)
        text.append (kept[i]).append ("\r\n");

    text.append (prefix).append (ascending ? "asc" : "desc").append ("\r\n");
    return text;
}

bool loadAscending (const juce::File& prefsFile)
{
    const auto contents = wholefile::read (prefsFile);
    return ! contents.wasRead() || readAscending (contents.bytes);
}

bool save (const juce::File& prefsFile, bool ascending)
{
    // Applied to what the file holds when it is written, under its lock; a
    // file that cannot be read is not written over (the Files page's lines
    // would be lost).
    const auto result = wholefile::update (prefsFile, [ascending] (const std::optional<std::string>& now)
    {
        return std::optional<std::string> (withOrder (now.value_or (std::string()), ascending));
    });

    if (result.failed())
    {
        Logger::getInstance().error ("Failed to save the project list order: " + result.getErrorMessage().toStdString() + " "
                                     + capForLog (prefsFile.getFullPathName().toStdString()));
        return false;
    }
    return true;
}
} // namespace pages::projectlistsort
