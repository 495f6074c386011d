#pragma once

class FileTreeItem;

namespace filemanager
{
/** The folder row highlighted as the target of a drag. Does not own the row:
    a row that goes clears it (FileTreeItem's destructor), and so does a
    reload about to replace the rows under it. Message thread. */
class DropHighlight
{
public:
    /** Moves the highlight to row (null: none), repainting what changed. */
    void set (FileTreeItem* row);
    void clear();

    /** Clears the highlight when its row lies at or below root. */
    void clearIfUnder (FileTreeItem* root);

    FileTreeItem* get() const noexcept { return row; }

private:
    FileTreeItem* row = nullptr;
};
} // namespace filemanager
