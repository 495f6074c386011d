/*
 * Compares one listing of a scope with the previous one. KnownFilesMap indexes a listing's file
 * blobs by relative path in an open-addressing table of blob indices, sharing the blob vector
 * instead of copying names. computeFileChanges looks each new file up there and collects the new
 * or modified paths. applyMarks writes these onto the parsed tree, each folder taking its
 * children's strongest mark. listingSignature gives an order-sensitive string over every blob for
 * telling whether two listings match.
 */
#include "KnownFiles.h"
#include "BlobLayout.h"

#include <functional>
#include <stdexcept>
#include <unordered_map>

namespace listing
{
namespace
{
// The relative path of a file (not a marker, not empty) under the prefix, or
// an empty view.
std::string_view filePathOf (const BlobInfo& blob, const std::string& prefix)
{
    // The length test also drops a name equal to the prefix, whose relative path would be empty.
    if (blob.name.size() <= prefix.size() || blob.name.compare (0, prefix.size(), prefix) != 0
        || blob.name.back() == '/')
        return {};
    return std::string_view (blob.name).substr (prefix.size());
}

FileChangeType strongest (FileChangeType a, FileChangeType b)
{
    // Order of strength: newFile over modified over none.
    if (a == FileChangeType::newFile || b == FileChangeType::newFile)
        return FileChangeType::newFile;
    if (a == FileChangeType::modified || b == FileChangeType::modified)
        return FileChangeType::modified;
    return FileChangeType::none;
}

// Marks files from the change set, then each folder with the strongest mark
// of its children, bottom-up, without recursion.
void applyMarks (ParsedTreeNode& root, const std::unordered_map<std::string_view, FileChangeType>& changes)
{
    std::vector<std::pair<ParsedTreeNode*, bool>> stack { { &root, false } };
    while (! stack.empty())
    {
        // Post-order without recursion: a folder is pushed back as done before its children, so
        // they pop and get their marks first.
        auto [node, childrenDone] = stack.back();
        stack.pop_back();

        if (! node->isFolder)
        {
            const auto it = changes.find (node->path);
            // Unchanged files are set to none, clearing any earlier mark.
            node->changeType = it != changes.end() ? it->second : FileChangeType::none;
            continue;
        }

        if (! childrenDone)
        {
            stack.push_back ({ node, true });
            for (auto& child : node->children)
                stack.push_back ({ child, false });
            continue;
        }

        auto mark = FileChangeType::none;
        for (const auto& child : node->children)
            mark = strongest (mark, child->changeType);
        node->changeType = mark;
    }
}
} // namespace

KnownFilesMap buildKnownFilesMap (std::shared_ptr<const std::vector<BlobInfo>> blobs, const std::string& prefix)
{
    return KnownFilesMap (std::move (blobs), prefix);
}

bool computeFileChanges (ParsedTreeNode& root, const KnownFilesMap& previous,
                         const std::vector<BlobInfo>& blobs, const std::string& prefix)
{
    // The views point into the blobs' names, which outlive the map within this call.
    std::unordered_map<std::string_view, FileChangeType> changes;   // views into the blobs' names
    for (const auto& blob : blobs)
    {
        const auto path = filePathOf (blob, prefix);
        if (path.empty())
            continue;

        const auto known = previous.find (path);
        if (! known)
            changes[path] = FileChangeType::newFile;
        else if (*known != KnownFileInfo { blob.sizeBytes, blob.lastModified })
            changes[path] = FileChangeType::modified;
    }

    // With no change, the tree keeps whatever marks it already had.
    if (changes.empty())
        return false;

    applyMarks (root, changes);
    return true;
}

std::string listingSignature (const std::vector<BlobInfo>& blobs)
{
    std::size_t bytes = 0;
    for (const auto& blob : blobs)
        bytes += blob.name.size() + 2 * 21 + 3;

    std::string signature;
    signature.reserve (bytes);
    for (const auto& blob : blobs)
    {
        signature += blob.name;
        signature += ':';
        signature += std::to_string (blob.sizeBytes);
        signature += ':';
        signature += std::to_string (blob.lastModified);
        signature += '\n';
    }
    return signature;
}
} // namespace listing

KnownFilesMap::KnownFilesMap (std::shared_ptr<const std::vector<BlobInfo>> listed, const std::string& prefix)
    : blobs (std::move (listed)), prefixLength (prefix.size())
{
    if (blobs == nullptr)
        return;

    // At most half full, so a probe ends soon.
    std::size_t length = 16;
    // The table is at least 16 long and at least twice the blob count, so a free slot always
    // remains and slotOf's probe ends; 10 blobs need 32 slots.
    while (length < 2 * blobs->size())
        length *= 2;
    slots.assign (length, 0);

    for (std::size_t i = 0; i < blobs->size(); ++i)
    {
        const auto& blob = (*blobs)[i];
        if (listing::filePathOf (blob, prefix).empty())
            continue;

        auto& slot = slots[slotOf (pathOf (i))];
        if (slot == 0)
            ++files;
        // Storing i + 1 keeps 0 for free slots; files grows only when a free slot is taken, so
        // duplicate paths count once.
        slot = i + 1;   // a later blob with the same path replaces the earlier one
    }
}

std::string_view KnownFilesMap::pathOf (std::size_t blobIndex) const noexcept
{
    return std::string_view ((*blobs)[blobIndex].name).substr (prefixLength);
}

// The slot that holds the path, or the free slot where it would go.
std::size_t KnownFilesMap::slotOf (std::string_view path) const noexcept
{
    const auto mask = slots.size() - 1;
    // Linear probing from the hash masked to the power-of-two length; it stops at the path or at
    // the first free slot.
    for (auto slot = std::hash<std::string_view>() (path) & mask;; slot = (slot + 1) & mask)
        if (slots[slot] == 0 || pathOf (slots[slot] - 1) == path)
            return slot;
}

std::optional<KnownFileInfo> KnownFilesMap::find (std::string_view path) const noexcept
{
    // Without blobs the table is empty and slotOf would index outside it; with no files, no lookup
    // can succeed anyway.
    if (files == 0)
        return std::nullopt;
    const auto index = slots[slotOf (path)];
    if (index == 0)
        return std::nullopt;
    const auto& blob = (*blobs)[index - 1];
    return KnownFileInfo { blob.sizeBytes, blob.lastModified };
}

KnownFileInfo KnownFilesMap::at (std::string_view path) const
{
    if (const auto known = find (path))
        return *known;
    throw std::out_of_range ("no known file at that path");
}
