#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace filemanager
{
/** One dragged row: "blobPath", "isFolder", "itemName", "sizeInBytes". */
juce::var makeFileDragItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                            juce::int64 sizeInBytes);

/** "items", "sourceScope", "sourceProjectId", "itemCount" (the number of items). */
juce::var makeFileDragDescription (const juce::Array<juce::var>& items, const std::string& sourceScope,
                                   const std::string& sourceProjectId);

/** The "items" of a description when it is an object whose "items" is a
    non-empty array of objects; otherwise an empty array. */
juce::Array<juce::var> readDragItems (const juce::var& description);

/** Whether a folder with this blob path may take these items: not one of
    them, and not inside a dragged folder. Compares blob paths only. */
bool canDropInto (const juce::String& folderBlobPath, const juce::Array<juce::var>& items);
} // namespace filemanager
