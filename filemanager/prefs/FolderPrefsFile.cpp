#include "FolderPrefsFile.h"

#include "LogRedaction.h"
#include "Logger.h"

#include <algorithm>

namespace folderprefs
{
namespace
{
std::optional<std::string> readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return std::nullopt;
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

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
    const auto bytes = readBytes (prefsFile);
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
    const auto fail = [&prefsFile] (const char* what)
    {
        Logger::getInstance().error ("Failed to save folder preferences: " + std::string (what) + " "
                                     + capForLog (prefsFile.getFullPathName().toStdString()));
        return false;
    };

    if (const auto existing = readBytes (prefsFile))
        snapshot.projectListSortLine = parse (*existing).projectListSortLine;

    const auto folder = prefsFile.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return fail ("could not create the folder of");

    const auto text = format (snapshot);

    juce::TemporaryFile temporary (prefsFile, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.data(), text.size()))
            return fail ("could not write");
        out.flush();
        if (out.getStatus().failed())
            return fail ("could not write");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("could not replace");

    Logger::getInstance().info ("Saved folder preferences");
    return true;
}
} // namespace folderprefs
