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

/** Rewrites the file with format (snapshot) whole (wholefile::update: read
    again under the file's lock, then replaced in one step), creating its
    folder when missing. The Projects page's "projectListSort:" line the file
    holds at that moment is carried over, so its order survives this page's
    save. A file that is there but cannot be read is not written over. Logs
    "Saved folder preferences", or an error naming what failed and false; the
    file is then as it was. */
bool save (const juce::File& prefsFile, Snapshot snapshot);
} // namespace folderprefs
