#include "FolderPrefsFile.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "PrefsWholeFile.h"

#include <algorithm>

namespace folderprefs
{
namespace
{
/** The last of the paths that names an existing folder. */
std::optional<juce::File> lastExistingFolder (const std::vector<std::string>& paths)
{
    std::optional<juce::File> found;
    for (const auto& path : paths)
    {
        const auto text = juce::String::fromUTF8 (path.data(), static_cast<int> (path.size()));
        if (juce::File::isAbsolutePath (text) && juce::File (text).isDirectory())
            found = juce::File (text);
    }
    return found;
}
} // namespace

std::optional<Loaded> load (const juce::File& prefsFile)
{
    const auto bytes = readWholeFile (prefsFile);
    const auto blank = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    if (! bytes.has_value() || std::all_of (bytes->begin(), bytes->end(), blank))
        return std::nullopt;

    Loaded loaded;
    loaded.parsed = parse (*bytes);
    loaded.uploadFolder = lastExistingFolder (loaded.parsed.uploadFolders);
    loaded.downloadFolder = lastExistingFolder (loaded.parsed.downloadFolders);

    return loaded;
}

bool save (const juce::File& prefsFile, Snapshot snapshot)
{
    if (const auto existing = readWholeFile (prefsFile))
        snapshot.projectListSortLine = parse (*existing).projectListSortLine;

    if (const auto failure = replaceWholeFile (prefsFile, format (snapshot)))
    {
        Logger::getInstance().error ("Failed to save folder preferences: " + *failure + " "
                                     + capForLog (prefsFile.getFullPathName().toStdString()));
        return false;
    }

    Logger::getInstance().info ("Saved folder preferences");
    return true;
}
} // namespace folderprefs
