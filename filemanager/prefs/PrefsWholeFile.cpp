/*
 * Reads folder_prefs.txt whole as raw bytes, and replaces it whole by way of a hidden temporary
 * file beside it; a failed replace returns a short phrase that names the step that failed.
 */
#include "PrefsWholeFile.h"

namespace folderprefs
{
std::optional<std::string> readWholeFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return std::nullopt;
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

std::optional<std::string> replaceWholeFile (const juce::File& file, const std::string& text)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return "could not create the folder of";

    // Created in the target's own folder so the final overwrite stays within it; the TemporaryFile
    // deletes its file when it goes out of scope, including on each early return below.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.data(), text.size()))
            return "could not write";
        out.flush();
        if (out.getStatus().failed())
            return "could not write";
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "could not replace";

    return std::nullopt;
}
} // namespace folderprefs
