/*
 * Reads and writes the folder preferences text, one "key:value" line each. parse strips a
 * byte-order mark, trims the text and sorts each line by its prefix into Parsed: upload and
 * download lines accumulate in file order, repeated keys overwrite or merge, and lines it does not
 * recognise are ignored. format writes a Snapshot back in a fixed order with CRLF endings and
 * leaves out any value holding a line break, so that no value can split into a line of its own.
 * splitKey cuts the "project:<id>" or plain key off the value that follows it.
 */
#include "FolderPrefsText.h"

#include "TextLines.h"

#include <string_view>

namespace folderprefs
{
namespace
{
std::string_view trimmedEnd (std::string_view text) noexcept
{
    // Trailing white space as isSpace defines it.
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    // substr clamps to the text, so a text shorter than prefix compares unequal.
    return text.substr (0, prefix.size()) == prefix;
}

bool hasLineBreak (std::string_view text) noexcept
{
    return text.find_first_of ("\r\n") != std::string_view::npos;
}

/** As C's atoi reads it, whether the number is non-zero: leading white space,
    an optional sign, then digits up to the first other character. */
bool readsAsNonZero (std::string_view text) noexcept
{
    // " -007" skips the space and the sign, passes two zeros and meets 7: true. "0x5" meets 'x'
    // after a zero: false. Empty or sign-only text: false.
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    if (! text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix (1);

    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        if (c != '0')
            return true;
    }
    return false;
}

/** The rest after prefix, when line starts with it. */
bool rest (std::string_view line, std::string_view prefix, std::string_view& out) noexcept
{
    if (! startsWith (line, prefix))
        return false;
    out = line.substr (prefix.size());
    return true;
}

void appendLine (std::string& text, std::string_view a, std::string_view b = {}, std::string_view c = {},
                 std::string_view d = {})
{
    text.append (a).append (b).append (c).append (d).append ("\r\n");
}
} // namespace

const char* sortModeName (int mode) noexcept
{
    // Any other number, 0 or 5 alike, is written as "newest", which sortModeFromName reads back as
    // 0.
    return mode == 1 ? "name_asc" : mode == 2 ? "name_desc" : "newest";
}

int sortModeFromName (const std::string& name)
{
    return name == "name_asc" ? 1 : name == "name_desc" ? 2 : 0;
}

std::pair<std::string, std::string> splitKey (const std::string& restOfLine)
{
    const std::string_view r (restOfLine);
    constexpr std::string_view projectPrefix ("project:");

    // "project:abc:Folder/Sub" gives the key "project:abc" and the value "Folder/Sub"; the plain
    // rule below would stop at the first colon and give "project".
    if (startsWith (r, projectPrefix))
    {
        const auto t = r.substr (projectPrefix.size());
        const auto colon = t.find (':');
        if (colon != std::string_view::npos && colon >= 1)
            return { std::string (projectPrefix) + std::string (t.substr (0, colon)), std::string (t.substr (colon + 1)) };
    }

    // "project::x" has an empty id, so it falls through here and gives the key "project" and the
    // value ":x".
    const auto colon = r.find (':');
    if (colon != std::string_view::npos && colon >= 1)
        return { std::string (r.substr (0, colon)), std::string (r.substr (colon + 1)) };

    // No colon, or a colon first, gives an empty key, which both callers drop.
    return {};
}

Parsed parse (const std::string& fileText)
{
    Parsed parsed;

    std::string_view text (fileText);
    if (startsWith (text, "\xEF\xBB\xBF"))
        text.remove_prefix (3);   // a byte-order mark some editor added

    text = trimmed (text);
    if (text.empty())
        return parsed;

    // Prefixes are tried in this order and the first match wins; "folderStates:saved" accepts any
    // text after it.
    for (const auto line : splitLines (text))
    {
        std::string_view value;

        if (rest (line, "upload:", value))
        {
            parsed.uploadFolders.emplace_back (value);
        }
        else if (rest (line, "download:", value))
        {
            parsed.downloadFolders.emplace_back (value);
        }
        else if (rest (line, "projectSort:", value))
        {
            parsed.projectSortMode = sortModeFromName (std::string (trimmed (value)));
        }
        else if (startsWith (line, "folderStates:saved"))
        {
            parsed.folderStatesSaved = true;
        }
        else if (rest (line, "openFolder:", value))
        {
            auto [key, path] = splitKey (std::string (value));
            // Entries are inserted per key, so a repeated line for the same folder is kept once.
            if (! key.empty() && ! path.empty())
                parsed.savedOpenFolders[key].insert (std::move (path));
        }
        else if (rest (line, "containerOpen:", value))
        {
            const auto [key, flag] = splitKey (std::string (value));
            if (! key.empty())
                parsed.containerOpenStates[key] = readsAsNonZero (flag);
        }
        else if (startsWith (line, projectListSortPrefix))
        {
            // The whole line is kept, prefix included, with only trailing white space removed, so
            // format can write it back unchanged.
            parsed.projectListSortLine = std::string (trimmedEnd (line));
        }
    }

    return parsed;
}

std::string format (const Snapshot& snapshot)
{
    // A path with a line break is written as an empty value: "upload:" with nothing after it.
    const auto folder = [] (const std::string& path) { return hasLineBreak (path) ? std::string_view() : std::string_view (path); };

    std::string text;
    appendLine (text, "upload:", folder (snapshot.uploadFolder));
    appendLine (text, "download:", folder (snapshot.downloadFolder));
    appendLine (text, "projectSort:", sortModeName (snapshot.projectSortMode));
    // Written every time, even with no open folders, so a later parse can tell that folder states
    // were saved.
    appendLine (text, "folderStates:saved");

    for (const auto& [key, paths] : snapshot.openFolders)
    {
        if (key.empty() || hasLineBreak (key))
            continue;

        for (const auto& path : paths)
            if (! path.empty() && ! hasLineBreak (path))
                appendLine (text, "openFolder:", key, ":", path);
    }

    for (const auto& [key, open] : snapshot.containerOpen)
        if (! key.empty() && ! hasLineBreak (key))
            appendLine (text, "containerOpen:", key, ":", open ? "1" : "0");

    // The carried line is written as it stands, with no prefix added.
    if (! snapshot.projectListSortLine.empty() && ! hasLineBreak (snapshot.projectListSortLine))
        appendLine (text, snapshot.projectListSortLine);

    return text;
}
} // namespace folderprefs
