/*
 * Builds and reads the juce::var description that file rows pass through JUCE drag and drop: an
 * object holding an array of item objects plus the source scope's wire name and project id as
 * text. The readers fill missing source fields from the drop destination and reject a malformed
 * item list as a whole. canDropInto keeps a folder from being dropped onto itself or under itself
 * within one scope.
 */
#include "FileDragDescription.h"

#include "BlobPathRules.h"

namespace filemanager
{
juce::var makeFileDragItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                            juce::int64 sizeInBytes)
{
    auto* item = new juce::DynamicObject();   // owned by the var from here on
    item->setProperty ("blobPath", blobPath);
    item->setProperty ("isFolder", isFolder);
    item->setProperty ("itemName", name);
    // A folder always carries size 0, whatever was passed in.
    item->setProperty ("sizeInBytes", isFolder ? juce::int64 { 0 } : sizeInBytes);
    return juce::var (item);
}

juce::var makeFileDragDescription (const juce::Array<juce::var>& items, const ScopeKey& source)
{
    auto* description = new juce::DynamicObject();   // owned by the var from here on
    description->setProperty ("items", items);
    description->setProperty ("sourceScope", juce::String (source.wireName()));
    // Stored as UTF-8 text, so a non-ASCII project id comes back the same when it is read with
    // toStdString.
    description->setProperty ("sourceProjectId", juce::String::fromUTF8 (source.projectId.c_str()));
    description->setProperty ("itemCount", items.size());
    return juce::var (description);
}

namespace
{
std::string textOf (const juce::var& description, const char* key)
{
    // A non-object or a missing key gives an empty string, which the callers treat as absent.
    return description.isObject() ? description.getProperty (key, {}).toString().toStdString() : std::string();
}
} // namespace

std::optional<ScopeKey> readDragSource (const juce::var& description, const ScopeKey& destination)
{
    auto name = textOf (description, "sourceScope");
    auto projectId = textOf (description, "sourceProjectId");
    if (name.empty())
        name = destination.wireName();
    if (projectId.empty())
        projectId = destination.projectId;
    return ScopeKey::fromWireName (name, projectId);
}

bool isFromAnotherProject (const juce::var& description, const ScopeKey& destination)
{
    const auto projectId = textOf (description, "sourceProjectId");
    // An empty id on either side never counts as another project.
    return ! projectId.empty() && ! destination.projectId.empty() && projectId != destination.projectId;
}

juce::Array<juce::var> readDragItems (const juce::var& description)
{
    if (! description.isObject())
        return {};

    const auto* items = description.getProperty ("items", {}).getArray();
    if (items == nullptr || items->isEmpty())
        return {};

    // A single non-object item rejects the whole list rather than dropping just that item.
    for (const auto& item : *items)
        if (! item.isObject())
            return {};

    return *items;
}

bool canDropInto (const ScopeKey& destination, const juce::String& folderBlobPath, const ScopeKey& source,
                  const juce::Array<juce::var>& items)
{
    if (source != destination)
        return true;

    const auto folder = folderBlobPath.toStdString();
    for (const auto& item : items)
    {
        const auto path = item.getProperty ("blobPath", {}).toString().toStdString();

        if (path == folder)
            return false;

        // Example: dragging folder "a" onto folder "a/b" of the same scope is refused because
        // "a/b" lies under "a"; dropping anything onto its own path fails the equality test above.
        if (static_cast<bool> (item.getProperty ("isFolder", false)) && listing::pathrules::isAtOrUnder (folder, path))
            return false;
    }
    return true;
}
} // namespace filemanager
