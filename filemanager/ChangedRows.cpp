#include "ChangedRows.h"

#include "FileTreeItem.h"

namespace filemanager
{
void ChangedRows::track (FileTreeItem* row)
{
    const std::scoped_lock lock (mutex);
    rows.insert (row);
}

void ChangedRows::untrack (FileTreeItem* row)
{
    const std::scoped_lock lock (mutex);
    rows.erase (row);
}

void ChangedRows::clear()
{
    const std::scoped_lock lock (mutex);
    rows.clear();
}

size_t ChangedRows::size() const
{
    const std::scoped_lock lock (mutex);
    return rows.size();
}

std::vector<FileTreeItem*> ChangedRows::sweep (juce::int64 nowMs)
{
    std::vector<FileTreeItem*> faded;
    const std::scoped_lock lock (mutex);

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
