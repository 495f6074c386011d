/*
 * Screens the local paths of a file drop before upload. Each absolute path that names an existing
 * file is accepted with its size if screenName lets its name through; otherwise its cleaned name
 * is listed as refused. blobPathIn then joins a screened name to the target folder.
 */
#include "DroppedFiles.h"

#include "DisplayText.h"

namespace droppedfiles
{
std::optional<std::string> screenName (const std::string& fileName)
{
    // Any two dots in a row refuse the name, so "a..b.txt" is refused as well as "..".
    if ((fileName.size() > 1 && fileName.find ("..") != std::string::npos)
        || fileName.find ('/') != std::string::npos
        || fileName.find ('\\') != std::string::npos)
        return std::nullopt;

    std::string screened;
    screened.reserve (fileName.size());
    for (const auto c : fileName)
        if ((unsigned char) c >= 0x20 && (unsigned char) c != 0x7F)
            screened += c;

    // Removing control bytes may join two dots (".\x01."): test again.
    if (screened.empty() || (screened.size() > 1 && screened.find ("..") != std::string::npos))
        return std::nullopt;
    return screened;
}

Screening screen (const juce::StringArray& paths)
{
    Screening result;
    for (const auto& path : paths)
    {
        // Only an absolute path names a file here; anything else is not looked up.
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (! file.existsAsFile())
            continue;

        const auto name = file.getFileName();
        const auto screened = screenName (name.toStdString());
        if (! screened)
        {
            result.refusedNames.add (listing::cleanForDisplay (name));
            continue;
        }

        const auto size = file.getSize();
        // The screened name goes into the blob path and the cleaned name into texts; the two can
        // differ when control bytes were removed.
        result.accepted.push_back ({ file.getFullPathName(), *screened, listing::cleanForDisplay (name), size });
        result.totalBytes += size;
    }
    return result;
}

std::string blobPathIn (const juce::String& targetFolder, const std::string& screenedName)
{
    if (targetFolder.isEmpty())
        return screenedName;
    // The folder is used as given: "docs" and "a.txt" give "docs/a.txt".
    return targetFolder.toStdString() + "/" + screenedName;
}
} // namespace droppedfiles
