#include "ParsedTree.h"

#include <cstring>

ParsedTreeNode& ParsedTreeResult::makeNode()
{
    if (usedInLastBlock == nodesPerBlock)
    {
        nodeBlocks.push_back (std::make_unique<ParsedTreeNode[]> (nodesPerBlock));
        usedInLastBlock = 0;
    }
    return nodeBlocks.back()[usedInLastBlock++];
}

std::string_view ParsedTreeResult::keepText (std::string_view text)
{
    if (text.empty())
        return {};

    if (text.size() > freeTextBytes)
    {
        // A long text gets a block of its own; the rest of the current
        // block stays in use for the texts after it.
        if (text.size() > textBlockBytes / 4)
        {
            textBlocks.push_back (std::unique_ptr<char[]> (new char[text.size()]));
            std::memcpy (textBlocks.back().get(), text.data(), text.size());
            return { textBlocks.back().get(), text.size() };
        }
        textBlocks.push_back (std::unique_ptr<char[]> (new char[textBlockBytes]));
        freeText = textBlocks.back().get();
        freeTextBytes = textBlockBytes;
    }

    std::memcpy (freeText, text.data(), text.size());
    const std::string_view kept (freeText, text.size());
    freeText += text.size();
    freeTextBytes -= text.size();
    return kept;
}
