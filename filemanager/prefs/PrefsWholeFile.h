#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/** folder_prefs.txt is read and written whole by both its writers, the Files
    and the Projects page. */
namespace folderprefs
{
/** The file's bytes; nothing when it is no file or cannot be read. */
std::optional<std::string> readWholeFile (const juce::File& file);

/** Writes text beside the file and then moves it over the file, so that a
    write that stops halfway never leaves the old lines cut off; creates the
    folder when missing. Nothing on success, else what failed, as in
    "could not write": the file is then as it was. */
std::optional<std::string> replaceWholeFile (const juce::File& file, const std::string& text);
} // namespace folderprefs
