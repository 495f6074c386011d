#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** The screening of the local paths of one file drop, before anything is
    uploaded. Pure apart from asking the file system whether a path is a file
    and how large it is; message thread or any other. */
namespace droppedfiles
{
    /** The name as it goes into the blob path: bytes below 0x20 and 0x7F
        removed, UTF-8 left as it is. Empty when the name may not be used: it
        holds "..", '/' or '\\' (a single "." aside), or nothing remains. */
    std::optional<std::string> screenName (const std::string& fileName);

    struct AcceptedFile
    {
        juce::String localPath;
        std::string screenedName;   ///< goes into the blob path
        juce::String displayName;   ///< the name as the file system gives it, cleaned for texts
        std::int64_t sizeBytes = 0;
    };

    struct Screening
    {
        std::vector<AcceptedFile> accepted;   ///< in the order of the drop
        juce::StringArray refusedNames;       ///< files whose names may not be stored, cleaned for texts
        std::int64_t totalBytes = 0;          ///< sum of the accepted files' sizes
    };

    /** Folders and paths that name no file are passed over; files whose
        names screenName refuses are listed in refusedNames. */
    Screening screen (const juce::StringArray& paths);

    /** The relative blob path of a screened name in a folder of the scope
        (empty: the scope's root). */
    std::string blobPathIn (const juce::String& targetFolder, const std::string& screenedName);
}
