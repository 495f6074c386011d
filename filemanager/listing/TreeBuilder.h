#pragma once

#include "ParsedTree.h"

#include <AzureUpload.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace listing
{
/** Builds the folder tree of one listing from its blobs, page by page, so that
    a page can be added while the next one is being fetched. One thread at a
    time; no page state, no logging.

    Blobs outside the prefix and paths the layout refuses are left out;
    empty segments make no folder; a marker makes its folders and no file; a
    file keeps its relative path as listed. */
class TreeBuilder
{
public:
    explicit TreeBuilder (std::string prefix);

    void add (const BlobInfo& blob);
    void add (const std::vector<BlobInfo>& blobs);

    /** Sorts every folder (folders first, then files, each by name in
        unsigned byte order) and hands the tree over; the builder is spent. */
    std::unique_ptr<ParsedTreeResult> finish();

private:
    ParsedTreeNode& folderFor (const std::string& folderPath, std::string_view name, ParsedTreeNode& parent);
    ParsedTreeNode& walkFolders (std::string_view folderPart);

    std::string prefix;
    std::unique_ptr<ParsedTreeResult> result;
    std::unordered_map<std::string, ParsedTreeNode*> folders;   // folder path -> node; "" -> root
    std::string lastFolderPart;                 // the folder text of the blob added last, as listed
    ParsedTreeNode* lastFolderNode = nullptr;   // and its node
};

/** The whole tree at once: every blob through a TreeBuilder, then finish().
    Logs "Found N blobs after filtering (prefix: ...)". */
std::unique_ptr<ParsedTreeResult> buildParsedTree (const std::vector<BlobInfo>& blobs, const std::string& prefix);
} // namespace listing
