#include "FolderPrefsFile.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "WholeFile.h"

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
    const auto contents = wholefile::read (prefsFile);
    const auto blank = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    if (! contents.wasRead() || std::all_of (contents.bytes.begin(), contents.bytes.end(), blank))
        return std::nullopt;

    Loaded loaded;
    loaded.parsed = parse (contents.bytes);
    loaded.uploadFolder = lastExistingFolder (loaded.parsed.uploadFolders);
    loaded.downloadFolder = lastExistingFolder (loaded.parsed.downloadFolders);

    return loaded;
}

bool save (const juce::File& prefsFile, Snapshot snapshot)
{
    // Read again under the file's lock, so that the Projects page's line
    // written since (by this process or another) is carried, and a file that
    // is there but cannot be read is left alone rather than replaced.
    const auto result = wholefile::update (prefsFile, [&snapshot] (const std::optional<std::string>& now)
    {
        if (now.has_value())
            snapshot.projectListSortLine = parse (*now).projectListSortLine;
        return std::optional<std::string> (format (snapshot));
    });

    if (result.failed())
    {
        Logger::getInstance().error ("Failed to save folder preferences: " + result.getErrorMessage().toStdString() + " "
                                     + capForLog (prefsFile.getFullPathName().toStdString()));
        return false;
    }

    Logger::getInstance().info ("Saved folder preferences");
    return true;
}
} // namespace folderprefs
