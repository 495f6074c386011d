// A listing the service could send, turned into the Files page's tree, with
// the change marks against half of it; and the path rules and display cleaner
// over the same names. The input: one line for the prefix, then one blob a
// line (a size byte, then the name). No refused path may reach the tree,
// every file node must carry a listed path, every folder must be sorted, no
// path the rules accept may be one the tree hides, and a folder covers only
// itself and the paths below it.

#include "FuzzCheck.h"

#include <BlobLayout.h>
#include <BlobPathRules.h>
#include <DisplayText.h>
#include <KnownFiles.h>
#include <TreeBuilder.h>
#include <Utf8Scan.h>

#include <cstring>
#include <unordered_set>

namespace
{
bool sortedAsTheTreeShows (const ParsedTreeNode& a, const ParsedTreeNode& b)
{
    if (a.isFolder != b.isFolder)
        return a.isFolder;
    const auto common = std::min (a.name.size(), b.name.size());
    const int c = std::memcmp (a.name.data(), b.name.data(), common);
    return c != 0 ? c < 0 : a.name.size() <= b.name.size();
}

void checkNode (const ParsedTreeNode& node, const std::unordered_set<std::string>& listedPaths)
{
    for (std::size_t i = 0; i < node.children.size(); ++i)
    {
        const auto& child = *node.children[i];
        fuzz::require (! listing::layout::isRefusedByTree (child.path), "no refused path in the tree");
        fuzz::require (! child.name.empty(), "every node has a name");
        fuzz::require (child.name.find ('/') == std::string::npos, "a name is one segment");

        if (child.isFolder)
        {
            fuzz::require (child.path.find ("//") == std::string::npos && child.path.front() != '/'
                               && child.path.back() != '/',
                           "a folder path has no empty segment");
            checkNode (child, listedPaths);
        }
        else
        {
            fuzz::require (listedPaths.count (std::string (child.path)) == 1, "every file node's path is one listed");
            fuzz::require (child.children.empty(), "a file has no children");
        }

        if (i > 0)
            fuzz::require (sortedAsTheTreeShows (*node.children[i - 1], child), "folders first, each by name in byte order");

        if (child.changeType != FileChangeType::none)
            fuzz::require (node.changeType != FileChangeType::none, "a marked row's folder is marked");
    }
}

void checkCleanText (const std::string& text)
{
    const auto clean = listing::cleanForDisplay (text);
    for (std::size_t pos = 0; pos < clean.size();)
    {
        const auto d = listing::utf8::decodeAt (clean, pos);
        fuzz::require (d.codePoint != listing::utf8::invalidCodePoint, "cleaned text is UTF-8");
        fuzz::require (! listing::utf8::isControl (d.codePoint) && ! listing::utf8::isBidiControl (d.codePoint),
                       "cleaned text has no control or bidi character");
        pos += d.length;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input (data, size);
    const auto prefix = input.until ('\n');

    std::vector<BlobInfo> blobs;
    while (blobs.size() < 2000)
    {
        const auto sizeByte = input.byte();
        auto name = input.until ('\n');
        if (name.empty() && sizeByte == 0)
            break;
        blobs.push_back ({ std::move (name), sizeByte, sizeByte % 3 });
    }

    std::unordered_set<std::string> listedPaths;
    for (const auto& blob : blobs)
        if (auto relative = listing::layout::relativePathOf (blob.name, prefix))
            listedPaths.insert (*relative);

    auto tree = listing::buildParsedTree (blobs, prefix);
    const auto firstHalf = std::make_shared<const std::vector<BlobInfo>> (blobs.begin(), blobs.begin() + (std::ptrdiff_t) (blobs.size() / 2));
    const auto known = listing::buildKnownFilesMap (firstHalf, prefix);
    for (const auto& blob : *firstHalf)
        if (auto relative = listing::layout::relativePathOf (blob.name, prefix); relative && ! relative->empty() && relative->back() != '/')
            fuzz::require (known.count (*relative) == 1, "every file of a listing is known");
    listing::computeFileChanges (tree->root, known, blobs, prefix);
    checkNode (tree->root, listedPaths);

    for (const auto& path : listedPaths)
    {
        using listing::pathrules::PathSource;
        if (listing::pathrules::isAcceptablePath (path, PathSource::listed))
            fuzz::require (! listing::layout::isRefusedByTree (path), "an accepted path is one the tree shows");
        if (listing::pathrules::isAcceptablePath (path, PathSource::typedByUser))
            fuzz::require (listing::pathrules::isAcceptablePath (path, PathSource::listed), "typed rules are the stricter");
        checkCleanText (path);

        // A folder covers itself and what lies below it, never a sibling that
        // merely starts with its name; the prefix line stands for another folder.
        using listing::pathrules::isAtOrUnder;
        fuzz::require (isAtOrUnder (path, path) == ! path.empty(), "a folder covers itself");
        fuzz::require (isAtOrUnder (path + "/x", path) == ! path.empty(), "a folder covers what lies below it");
        fuzz::require (! isAtOrUnder (path + "x", path), "a sibling with a longer name is not below");
        if (isAtOrUnder (path, prefix))
            fuzz::require (path.compare (0, prefix.size(), prefix) == 0
                               && (path.size() == prefix.size() || path[prefix.size()] == '/'),
                           "what a folder covers starts with the folder and a separator");
    }
    return 0;
}
