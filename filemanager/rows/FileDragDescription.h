#pragma once

#include "ScopeKey.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace filemanager
{
/** One dragged row: "blobPath", "isFolder", "itemName", "sizeInBytes". */
juce::var makeFileDragItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                            juce::int64 sizeInBytes);

/** "items", "sourceScope" and "sourceProjectId" (the source's wire name and
    project id: text, as the drag-out reads them too), "itemCount" (the
    number of items). */
juce::var makeFileDragDescription (const juce::Array<juce::var>& items, const ScopeKey& source);

/** The scope a description's items come from, for a drop on a row of
    destination: an empty "sourceScope" stands for the destination's scope,
    and an empty "sourceProjectId" for the destination's project. Empty when
    the names stand for no scope. */
std::optional<ScopeKey> readDragSource (const juce::var& description, const ScopeKey& destination);

/** Whether the description names a project other than the destination's:
    items never move between two projects. */
bool isFromAnotherProject (const juce::var& description, const ScopeKey& destination);

/** The "items" of a description when it is an object whose "items" is a
    non-empty array of objects; otherwise an empty array. */
juce::Array<juce::var> readDragItems (const juce::var& description);

/** Whether the folder at folderBlobPath of destination may take items
    dragged from source: not one of them, and not inside a dragged folder.
    Paths of two different scopes never collide: a personal folder may go
    into the QuickShare folder of the same path. */
bool canDropInto (const ScopeKey& destination, const juce::String& folderBlobPath, const ScopeKey& source,
                  const juce::Array<juce::var>& items);
} // namespace filemanager
