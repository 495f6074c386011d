#pragma once

#include "FileRowOwner.h"
#include "ParsedTree.h"
#include "RowMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>


/** One row of the Files page's tree: section captions, scope roots, project
    folders, folders, files, placeholders and retry rows are all of this class;
    the kind follows from the fields and the owner's row tests.

    Rows are owned by their parent row (the tree's root row by the page).
    Menu and question callbacks hold copies of the row's values and the
    owner's alive flag, never the row. Message thread only. */
class FileTreeItem : public juce::TreeViewItem
{
public:
    /** owner may be null: such a row ignores clicks and starts no drag. */
    FileTreeItem (const juce::String& name, bool isFolder, const juce::String& blobPath,
                  filemanager::FileRowOwner* owner, juce::int64 sizeInBytes);

    /** Leaves the owner's changed-row set and drop highlight. */
    ~FileTreeItem() override;

    //==============================================================================
    void setChangeMark (FileChangeType type, juce::int64 timeMs);
    bool hasRecentChange() const;
    bool hasRecentChange (juce::int64 nowMs) const;
    /** A retry row: a click lists root again. */
    void markAsRetry (const ScopeKey& root);

    /** The sum of the sizes of all file rows at and below this one, memoised
        until resetCachedTotalSize. */
    juce::int64 getTotalSizeBytes();
    void resetCachedTotalSize() noexcept { cachedTotalSize = -1; }

    /** The name as shown: names come from the server, so control and bidi
        characters are taken out once, here, before anything draws them. */
    juce::String getDisplayName() const;

    /** The drag description of the rows that this row's drag would carry, or
        a void var when no drag may start. */
    juce::var getDragSourceDescription() override;

    //==============================================================================
    bool mightContainSubItems() override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemClicked (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;
    bool isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex) override;

    /** What a right click would show; empty for placeholders and rows without owner. */
    std::vector<filemanager::RowMenuEntry> buildMenu();

    /** The values a menu command or drop question runs on. */
    filemanager::RowCommand makeCommand (filemanager::RowCommandId id);

    /** Runs a drop as itemDropped does, without a drag in progress. */
    void dropDescription (const juce::var& description);

    //==============================================================================
    const juce::String name;
    const bool isFolder;
    const juce::String blobPath;
    filemanager::FileRowOwner* const owner;
    const juce::int64 sizeInBytes;

    bool isSectionHeader = false;
    bool isRetry = false;
    juce::int64 cachedTotalSize = -1;
    bool isDropHighlighted = false;
    FileChangeType changeType = FileChangeType::none;
    juce::int64 changeTime = 0;
    ScopeKey retryRoot;

    static constexpr juce::int64 changeMarkLifetimeMs = 60000;

private:
    const juce::String displayName;

    juce::int64 now() const;
    bool isDraggableRow();
    void paintSectionCaption (juce::Graphics& g, int width, int height, bool dark);
    void showMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTreeItem)
};
