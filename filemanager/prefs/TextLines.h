#pragma once

#include <string_view>
#include <vector>

/** Line and white-space rules of folder_prefs.txt, shared by its two writers. */
namespace folderprefs
{
/** The white space juce::String::trim() removes from 8-bit text. */
bool isSpace (char c) noexcept;

std::string_view trimmed (std::string_view text) noexcept;

/** Lines end at CRLF, LF or a lone CR; the separators are dropped. The text
    after the last separator is a line too, even when empty. */
std::vector<std::string_view> splitLines (std::string_view text);
} // namespace folderprefs
