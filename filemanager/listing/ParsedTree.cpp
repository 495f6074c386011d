#include "ParsedTree.h"

ParsedTreeNode& ParsedTreeResult::makeNode()
{
    if (usedInLastBlock == nodesPerBlock)
    {
        blocks.push_back (std::make_unique<ParsedTreeNode[]> (nodesPerBlock));
        usedInLastBlock = 0;
    }
    return blocks.back()[usedInLastBlock++];
}
