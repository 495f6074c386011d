#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

class FileTreeItem;

namespace filemanager
{
/** The rows that carry a change mark, so the page's schedule can repaint
    them once their mark has faded. Rows leave the set in their destructor.
    Message thread only, like the rows themselves. */
class ChangedRows
{
public:
    void track (FileTreeItem* row);
    void untrack (FileTreeItem* row);
    void clear();
    size_t size() const;

    /** During the first second of each 5-second period of the wall clock:
        takes out and returns the rows whose mark is no longer fresh. */
    std::vector<FileTreeItem*> sweep (juce::int64 nowMs);

private:
    std::set<FileTreeItem*> rows;
};
} // namespace filemanager
