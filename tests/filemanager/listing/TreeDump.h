#pragma once

#include <ParsedTree.h>

#include <string>

/** A parsed tree as text, one node a line: two spaces per level, the name
    ("/" after a folder), the path in brackets, a file's size, and the change
    mark ("new", "mod") when there is one. */
inline void dumpTree (const ParsedTreeNode& node, int depth, std::string& out)
{
    for (const auto& child : node.children)
    {
        out += std::string ((size_t) depth * 2, ' ') + std::string (child->name) + (child->isFolder ? "/" : "") + " [" + std::string (child->path) + "]";
        if (! child->isFolder)
            out += " " + std::to_string (child->sizeBytes);
        if (child->changeType == FileChangeType::newFile)
            out += " new";
        else if (child->changeType == FileChangeType::modified)
            out += " mod";
        out += "\n";
        dumpTree (*child, depth + 1, out);
    }
}

inline std::string dumpTree (const ParsedTreeNode& root)
{
    std::string out;
    dumpTree (root, 0, out);
    return out;
}
