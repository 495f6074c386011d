#pragma once

#include "FolderPrefsText.h"

#include <juce_core/juce_core.h>

#include <optional>

/** folder_prefs.txt on disk. Message thread (the file's two writers, the
    Files and the Projects page, both write from there). */
namespace folderprefs
{
struct Loaded
{
    /** The last "upload:" and "download:" folders that exist as folders. */
    std::optional<juce::File> uploadFolder, downloadFolder;
    Parsed parsed;
};

/** Reads the file; nothing when it does not exist as a file, cannot be read
    or holds nothing but white space. */
std::optional<Loaded> load (const juce::File& prefsFile);

/** Rewrites the file with format (snapshot) in one step (a temporary file
    beside it replaces it), creating its folder when missing. The Projects
    page's "projectListSort:" line found in the old file is carried over, so
    its order survives this page's save. Logs "Saved folder preferences", or
    an error and false when the file could not be written; it is then as it
    was. */
bool save (const juce::File& prefsFile, Snapshot snapshot);
} // namespace folderprefs
