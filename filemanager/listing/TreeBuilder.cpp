/*
 * Turns the blobs of one listing into a folder tree. Each blob under the prefix has its relative
 * path split into folder segments, which are looked up or created through a map from folder path
 * to node, and a file node is then added under the last folder. Nodes and their text come from the
 * result (makeNode, keepText). A cache of the previous blob's folder text skips the segment walk
 * for runs of blobs in one folder. finish() sorts every folder, clears the builder's pointers into
 * the tree and hands the result over; buildParsedTree runs this once over a whole listing and logs
 * the kept count.
 */
#include "TreeBuilder.h"
#include "BlobLayout.h"

#include <Logger.h>

#include <algorithm>
#include <cstring>

namespace listing
{
namespace
{
// Folders before files; within each, unsigned byte order of the UTF-8 name.
bool comesBefore (const ParsedTreeNode* a, const ParsedTreeNode* b)
{
    // A folder sorts ahead of a file whatever their names.
    if (a->isFolder != b->isFolder)
        return a->isFolder;

    // Ties on the common bytes go to the shorter name: "ab" and "abc" match on 2 bytes, so "ab"
    // comes first. Because the bytes compare unsigned, names starting with non-ASCII bytes (0x80
    // and up) sort after ASCII ones.
    const auto common = std::min (a->name.size(), b->name.size());
    if (const int c = std::memcmp (a->name.data(), b->name.data(), common); c != 0)
        return c < 0;   // memcmp compares as unsigned char
    return a->name.size() < b->name.size();
}

void sortDepthFirst (ParsedTreeNode& node)
{
    // An explicit stack: a listing may hold paths hundreds of folders deep.
    std::vector<ParsedTreeNode*> pending { &node };
    while (! pending.empty())
    {
        auto* current = pending.back();
        pending.pop_back();
        // Only folders are pushed, since a file node has no children to sort.
        std::sort (current->children.begin(), current->children.end(), comesBefore);
        for (auto& child : current->children)
            if (child->isFolder)
                pending.push_back (child);
    }
}
} // namespace

TreeBuilder::TreeBuilder (std::string p)
    : prefix (std::move (p)), result (std::make_unique<ParsedTreeResult>())
{
    folders.emplace (std::string(), &result->root);
}

ParsedTreeNode& TreeBuilder::folderFor (const std::string& folderPath, std::string_view name, ParsedTreeNode& parent)
{
    // The placeholder is inserted only for a path not yet seen; a known path returns its existing
    // node, so each folder is made once even when its blobs are not adjacent.
    auto [it, inserted] = folders.try_emplace (folderPath, nullptr);
    if (inserted)
    {
        auto& node = result->makeNode();
        node.path = result->keepText (folderPath);
        // The name is the tail of the stored path with the segment's length: for "a/b" and segment
        // "b", that is "b".
        node.name = node.path.substr (node.path.size() - name.size());
        node.isFolder = true;
        it->second = &node;
        parent.children.push_back (&node);
    }
    return *it->second;
}

void TreeBuilder::add (const BlobInfo& blob)
{
    // A name shorter than the prefix also compares unequal and is dropped.
    if (blob.name.compare (0, prefix.size(), prefix) != 0)
        return;

    const char* const relative = blob.name.data() + prefix.size();
    const std::size_t length = blob.name.size() - prefix.size();
    const std::string_view path (relative, length);

    // keptEntries counts every accepted blob under the prefix, markers and the prefix itself
    // included, not only files.
    if (layout::isRefusedByTree (path))
        return;
    ++result->keptEntries;

    const bool marker = ! path.empty() && path.back() == '/';

    if (path.empty())
        return;   // the prefix itself

    // Unless this is a marker, the text after the last "/" is the file.
    const auto lastSlash = path.rfind ('/');
    // "a/b/c.txt" gives fileStart 4 and folder text "a/b/"; the marker "a/b/" gives fileStart 4 =
    // size, so all of it is folder text; "c.txt" gives fileStart 0 and empty folder text, which
    // walks to the root.
    const std::size_t fileStart = marker ? path.size() : (lastSlash == std::string_view::npos ? 0 : lastSlash + 1);
    const std::string_view folderPart = path.substr (0, fileStart);

    // A listing comes sorted by name, so most blobs lie in the folder of the
    // blob before them: then the walk below is skipped.
    ParsedTreeNode* parent = &result->root;
    if (lastFolderNode != nullptr && folderPart == lastFolderPart)
        parent = lastFolderNode;
    else
        parent = &walkFolders (folderPart);

    // The cache is updated for markers too, so the files listed right after a marker reuse its
    // folder without a walk.
    lastFolderPart.assign (folderPart.data(), folderPart.size());
    lastFolderNode = parent;

    if (marker)
        return;

    auto& file = result->makeNode();
    file.path = result->keepText (path);
    file.name = file.path.substr (fileStart);
    file.sizeBytes = blob.sizeBytes;
    parent->children.push_back (&file);
}

// Every non-empty segment of the folder text is a folder.
ParsedTreeNode& TreeBuilder::walkFolders (std::string_view folderPart)
{
    ParsedTreeNode* parent = &result->root;
    std::string folderPath;
    // Empty segments are skipped and left out of the key: "a//b/" builds "a" then "a/b", the same
    // folders as "a/b/".
    for (std::size_t pos = 0; pos < folderPart.size();)
    {
        auto slash = folderPart.find ('/', pos);
        if (slash == std::string_view::npos)
            slash = folderPart.size();
        if (slash > pos)
        {
            const std::string_view segment = folderPart.substr (pos, slash - pos);
            if (! folderPath.empty())
                folderPath += '/';
            folderPath.append (segment.data(), segment.size());
            parent = &folderFor (folderPath, segment, *parent);
        }
        pos = slash + 1;
    }
    return *parent;
}

void TreeBuilder::add (const std::vector<BlobInfo>& blobs)
{
    for (const auto& blob : blobs)
        add (blob);
}

std::unique_ptr<ParsedTreeResult> TreeBuilder::finish()
{
    sortDepthFirst (result->root);
    // The map and the cache point into the tree being handed over, so they are cleared with it.
    folders.clear();
    lastFolderNode = nullptr;
    return std::move (result);
}

std::unique_ptr<ParsedTreeResult> buildParsedTree (const std::vector<BlobInfo>& blobs, const std::string& prefix)
{
    TreeBuilder builder (prefix);
    builder.add (blobs);
    auto tree = builder.finish();
    Logger::getInstance().info ("Found " + std::to_string (tree->keptEntries) + " blobs after filtering (prefix: "
                                + layout::prefixForLog (prefix) + ")");
    return tree;
}
} // namespace listing
