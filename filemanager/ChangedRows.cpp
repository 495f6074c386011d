/*
 * Keeps a set of raw row pointers and, in one short window of each period, hands back the rows
 * whose change mark has faded so the caller repaints them.
 */
#include "ChangedRows.h"

#include "FileTreeItem.h"

namespace filemanager
{
void ChangedRows::track (FileTreeItem* row)
{
    rows.insert (row);
}

void ChangedRows::untrack (FileTreeItem* row)
{
    rows.erase (row);
}

void ChangedRows::clear()
{
    rows.clear();
}

size_t ChangedRows::size() const
{
    return rows.size();
}

std::vector<FileTreeItem*> ChangedRows::sweep (juce::int64 nowMs)
{
    std::vector<FileTreeItem*> faded;

    // For example nowMs 12000 gives 2000, outside the window, so nothing is swept; 10500 gives 500
    // and sweeps.
    if (rows.empty() || nowMs % 5000 >= 1000)
        return faded;

    for (auto it = rows.begin(); it != rows.end();)
    {
        if ((*it)->hasRecentChange (nowMs))
        {
            ++it;
            continue;
        }
        faded.push_back (*it);
        it = rows.erase (it);
    }
    return faded;
}
} // namespace filemanager
