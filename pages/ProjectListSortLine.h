#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The Projects page's one line in folder_prefs.txt: "projectListSort:"
    followed by "asc" or "desc". The Files page owns every other line of that
    file, so this page rewrites only its own line and hands the Files page's
    lines back exactly as it found them, byte for byte.

    Pure functions over the file's bytes, plus the two file operations. The
    file is read and written on the message thread only (the Files page
    writes it from there too). */
namespace pages::projectlistsort
{
inline constexpr const char* prefix = "projectListSort:";
inline constexpr const char* fileName = "folder_prefs.txt";

/** The order the text asks for: false only when the last line that starts
    with the prefix (case-sensitive) holds "desc" after it, white space around
    it ignored. The text is trimmed first, so only its first line may be
    indented. No such line: ascending. */
bool readAscending (const std::string& fileText);

/** The file's new text: every line of fileText that does not start with the
    prefix, unchanged and in order, then the page's one line, each ending in
    CRLF. Lines end at CRLF, LF or a lone CR; blank lines at the start and the
    end are dropped, blank lines between others stay. */
std::string withOrder (const std::string& fileText, bool ascending);

/** readAscending over the file; a missing or unreadable file gives ascending. */
bool loadAscending (const juce::File& prefsFile);

/** Rewrites the file with withOrder applied to what it holds now
    (wholefile::update: read again under the file's lock, replaced in one
    step), creating its folder when missing. False, with an error in the log
    naming what failed, when the file could not be read or written; the file
    is then as it was. */
bool save (const juce::File& prefsFile, bool ascending);
} // namespace pages::projectlistsort
