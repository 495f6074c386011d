#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/** The change mark of a row: what a listing found against the one before it. */
enum class FileChangeType : int
{
    none = 0,
    newFile = 1,
    modified = 2
};

/** One folder or file of a parsed listing. Built on a worker thread, then
    read-only; the message thread turns it into rows. Its texts belong to the
    tree: valid while the tree lives. */
struct ParsedTreeNode
{
    std::string_view name;   ///< last path segment (the end of path)
    std::string_view path;   ///< folder: its segments joined by "/"; file: the listed relative path
    bool isFolder = false;   ///< true for folders and for the root
    FileChangeType changeType = FileChangeType::none;
    std::int64_t sizeBytes = 0;
    std::vector<ParsedTreeNode*> children;   ///< owned by the tree; folders first, then files, each by name in byte order
};

/** The folder tree of one listing: a root folder with empty name and path.
    Created on a worker thread and handed to the message thread in a
    std::shared_ptr. */
struct ParsedTreeResult
{
    ParsedTreeNode root;

    /** Blobs under the prefix that the layout did not refuse, markers and a
        blob named exactly like the prefix included. */
    std::size_t keptEntries = 0;

    ParsedTreeResult() { root.isFolder = true; }
    ParsedTreeResult (const ParsedTreeResult&) = delete;
    ParsedTreeResult& operator= (const ParsedTreeResult&) = delete;

    /** A new node that the tree owns, at one address for the tree's life. */
    ParsedTreeNode& makeNode();

    /** A copy of the text that the tree owns, for a node's path. */
    std::string_view keepText (std::string_view text);

private:
    // Nodes and their texts come in blocks: a listing of many blobs costs a
    // few large allocations instead of two or three per row, and the tree is
    // freed without recursion however deep it goes.
    static constexpr std::size_t nodesPerBlock = 1024;
    static constexpr std::size_t textBlockBytes = 64 * 1024;
    std::vector<std::unique_ptr<ParsedTreeNode[]>> nodeBlocks;
    std::size_t usedInLastBlock = nodesPerBlock;
    std::vector<std::unique_ptr<char[]>> textBlocks;
    char* freeText = nullptr;
    std::size_t freeTextBytes = 0;
};
