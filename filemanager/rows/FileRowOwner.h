#pragma once

#include "DialogService.h"
#include "RowCommand.h"
#include "ScopeKey.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class FileTreeItem;

namespace filemanager
{
/** What a row asks of the page that owns its tree. The Files page implements
    it; tests implement it without a window. Message thread only. */
class FileRowOwner
{
public:
    virtual ~FileRowOwner() = default;

    // Row tests
    /** The root the row lies under: a project's, else the QuickShare root's
        at or above it, else the personal one (also for a null row). */
    virtual ScopeKey scopeOf (FileTreeItem* row) = 0;
    virtual bool isViewerRole (FileTreeItem* row) = 0;
    virtual bool isContainerRoot (FileTreeItem* row) = 0;
    virtual bool isProjectRootItem (FileTreeItem* row) = 0;
    virtual juce::String getStorageText (FileTreeItem* row) = 0;

    // QuickShare lookups, by folder blob path
    virtual bool hasActiveQuickShare (const juce::String& folderPath) = 0;
    virtual juce::String getQuickShareTimeRemaining (const juce::String& folderPath) = 0;

    // Look
    virtual bool isDarkMode() const = 0;
    virtual int getRowHeight() const = 0;
    virtual int getProjectSortMode() const = 0;

    /** Wall-clock milliseconds since 1970, the page's clock. */
    virtual juce::int64 nowMs() const = 0;

    // Drop highlight and the changed-row set
    virtual void setDropHighlightItem (FileTreeItem* row) = 0;
    virtual void clearDropHighlight() = 0;
    virtual void untrackChangedItem (FileTreeItem* row) = 0;

    /** Lists roots of the tree again. */
    virtual void reload (const ScopeSet& roots) = 0;

    /** A menu choice or the answer to a drop's question. */
    virtual void runRowCommand (const RowCommand& command) = 0;

    virtual ui::DialogService& getDialogs() = 0;

    /** True while the page lives; callbacks hold a copy. */
    virtual std::shared_ptr<std::atomic<bool>> getAliveFlag() const = 0;
};
} // namespace filemanager
