#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FileTreeItem;

namespace filemanager
{
/** The Files page's tree of rows and the "Loading files..." text laid over
    it while the personal scope loads. Owns both and lays them out; which
    rows the tree shows is ScopeRows'. Message thread. */
class FileTreeArea : public juce::Component
{
public:
    FileTreeArea();

    juce::TreeView& getTree() noexcept { return tree; }
    void showLoading (bool show) { loading.setVisible (show); }

    /** The row at a point of the screen (the mouse's), or null. */
    juce::TreeViewItem* rowAt (juce::Point<int> screenPosition);

    /** The folder row a drag over that point highlights, or null: a file
        row, a caption or no row at all takes none. */
    FileTreeItem* folderRowAt (juce::Point<int> screenPosition);

    /** Where a drop at that point goes: the row under it, else the first
        row shown. */
    FileTreeItem* dropRowAt (juce::Point<int> screenPosition);

    void applyTheme (bool dark);
    void resized() override;

private:
    juce::TreeView tree;
    juce::Label loading;

    JUCE_DECLARE_NON_COPYABLE (FileTreeArea)
};
} // namespace filemanager
