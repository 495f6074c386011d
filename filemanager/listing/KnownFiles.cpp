#include "KnownFiles.h"
#include "BlobLayout.h"

#include <unordered_set>

namespace listing
{
namespace
{
// The relative path of a file (not a marker, not empty) under the prefix.
const char* filePathOf (const BlobInfo& blob, const std::string& prefix, std::size_t& length)
{
    if (blob.name.size() <= prefix.size() || blob.name.compare (0, prefix.size(), prefix) != 0
        || blob.name.back() == '/')
        return nullptr;
    length = blob.name.size() - prefix.size();
    return blob.name.data() + prefix.size();
}

FileChangeType strongest (FileChangeType a, FileChangeType b)
{
    if (a == FileChangeType::newFile || b == FileChangeType::newFile)
        return FileChangeType::newFile;
    if (a == FileChangeType::modified || b == FileChangeType::modified)
        return FileChangeType::modified;
    return FileChangeType::none;
}

// Marks files from the change set, then each folder with the strongest mark
// of its children, bottom-up, without recursion.
void applyMarks (ParsedTreeNode& root, const std::unordered_map<std::string, FileChangeType>& changes)
{
    std::vector<std::pair<ParsedTreeNode*, bool>> stack { { &root, false } };
    while (! stack.empty())
    {
        auto [node, childrenDone] = stack.back();
        stack.pop_back();

        if (! node->isFolder)
        {
            const auto it = changes.find (node->path);
            node->changeType = it != changes.end() ? it->second : FileChangeType::none;
            continue;
        }

        if (! childrenDone)
        {
            stack.push_back ({ node, true });
            for (auto& child : node->children)
                stack.push_back ({ child.get(), false });
            continue;
        }

        auto mark = FileChangeType::none;
        for (const auto& child : node->children)
            mark = strongest (mark, child->changeType);
        node->changeType = mark;
    }
}
} // namespace

KnownFilesMap buildKnownFilesMap (const std::vector<BlobInfo>& blobs, const std::string& prefix)
{
    KnownFilesMap map;
    map.reserve (blobs.size());
    for (const auto& blob : blobs)
    {
        std::size_t length = 0;
        if (const auto* path = filePathOf (blob, prefix, length))
            map[std::string (path, length)] = { blob.sizeBytes, blob.lastModified };
    }
    return map;
}

bool computeFileChanges (ParsedTreeNode& root, const KnownFilesMap& previous,
                         const std::vector<BlobInfo>& blobs, const std::string& prefix)
{
    std::unordered_map<std::string, FileChangeType> changes;
    std::string relative;   // one buffer for every lookup: no allocation per blob
    for (const auto& blob : blobs)
    {
        std::size_t length = 0;
        const auto* path = filePathOf (blob, prefix, length);
        if (path == nullptr)
            continue;

        relative.assign (path, length);
        const auto known = previous.find (relative);
        if (known == previous.end())
            changes[relative] = FileChangeType::newFile;
        else if (known->second != KnownFileInfo { blob.sizeBytes, blob.lastModified })
            changes[relative] = FileChangeType::modified;
    }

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
