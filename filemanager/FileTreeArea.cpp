/*
 * Sets up the Files page's tree and its loading label, both sized to the whole component so that
 * the label lies over the tree. The point lookups turn a screen position, such as the mouse's
 * during a drag, into a tree row.
 */
#include "FileTreeArea.h"

#include "FileTreeItem.h"

namespace filemanager
{
FileTreeArea::FileTreeArea()
{
    tree.setDefaultOpenness (false);
    tree.setMultiSelectEnabled (true);
    addAndMakeVisible (tree);

    loading.setText ("Loading files...", juce::dontSendNotification);
    loading.setJustificationType (juce::Justification::centred);
    loading.setFont (juce::Font (15.0f));
    // The label ignores clicks, so while it is shown the clicks still reach the tree beneath it.
    loading.setInterceptsMouseClicks (false, false);
    addChildComponent (loading);
}

juce::TreeViewItem* FileTreeArea::rowAt (juce::Point<int> screenPosition)
{
    // A null source component makes getLocalPoint convert from screen coordinates. Only the y
    // value is used, because getItemAt picks a row by its vertical position.
    return tree.getItemAt (tree.getLocalPoint (nullptr, screenPosition).y);
}

FileTreeItem* FileTreeArea::folderRowAt (juce::Point<int> screenPosition)
{
    auto* row = dynamic_cast<FileTreeItem*> (rowAt (screenPosition));
    return row != nullptr && row->isFolder && ! row->isSectionHeader ? row : nullptr;
}

FileTreeItem* FileTreeArea::dropRowAt (juce::Point<int> screenPosition)
{
    auto* shown = rowAt (screenPosition);
    // A point below the last row, or over no row, falls back to row 0. That is null when the tree
    // is empty.
    return dynamic_cast<FileTreeItem*> (shown != nullptr ? shown : tree.getItemOnRow (0));
}

void FileTreeArea::applyTheme (bool dark)
{
    loading.setColour (juce::Label::textColourId, juce::Colour (dark ? 0xffd3d3d3 : 0xff808080));
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (dark ? 0xff24282c : 0xffffffff));
    tree.repaint();
}

void FileTreeArea::resized()
{
    tree.setBounds (getLocalBounds());
    loading.setBounds (getLocalBounds());
}
} // namespace filemanager
