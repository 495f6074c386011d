/*
 * One row of the Files page's tree: a file, folder, section caption or retry placeholder, painted
 * from its own fields plus facts asked of its FileRowOwner. Clicks open folders or show a context
 * menu whose choice becomes a RowCommand run by the owner. Drags describe the selected rows, and a
 * drop on a folder asks Move or Copy before handing a command to the owner. Late callbacks capture
 * the owner and copied commands behind the owner's alive flag, never the row. Without an owner the
 * row is inert: no menu, no drag, default height and the system clock.
 */
#include "FileTreeItem.h"

#include "AliveFlag.h"
#include "DisplayText.h"
#include "FileDragDescription.h"
#include "FileSizeText.h"
#include "RowIcons.h"


namespace
{
juce::Colour pick (bool dark, juce::uint32 darkColour, juce::uint32 lightColour)
{
    return juce::Colour (dark ? darkColour : lightColour);
}

juce::Font fontOfHeight (float height, int styleFlags = juce::Font::plain)
{
    return juce::Font (height, styleFlags);
}
} // namespace

// displayName is cleaned once here; name keeps the raw text, which is used in commands and drag
// items.
FileTreeItem::FileTreeItem (const juce::String& rowName, bool folder, const juce::String& path,
                            filemanager::FileRowOwner* rowOwner, juce::int64 size)
    : name (rowName), isFolder (folder), blobPath (path), owner (rowOwner), sizeInBytes (size),
      displayName (listing::cleanForDisplay (rowName))
{
}

FileTreeItem::~FileTreeItem()
{
    // Takes this row out of the owner's changed-row set and clears a highlight on it, so the owner
    // keeps no pointer to a deleted row.
    if (owner != nullptr)
    {
        owner->untrackChangedItem (this);
        if (isDropHighlighted)
            owner->clearDropHighlight();
    }
}

//==============================================================================
void FileTreeItem::setChangeMark (FileChangeType type, juce::int64 timeMs)
{
    changeType = type;
    changeTime = timeMs;
}

bool FileTreeItem::hasRecentChange() const
{
    return hasRecentChange (now());
}

bool FileTreeItem::hasRecentChange (juce::int64 nowMs) const
{
    // A mark with no type never shows; otherwise it shows while fewer than changeMarkLifetimeMs
    // have passed since changeTime, so a clock set back keeps it showing.
    return changeType != FileChangeType::none && nowMs - changeTime < changeMarkLifetimeMs;
}

void FileTreeItem::markAsRetry (const ScopeKey& root)
{
    isRetry = true;
    retryRoot = root;
}

juce::int64 FileTreeItem::getTotalSizeBytes()
{
    // A non-negative cached value is returned as is; a negative one means the total has not been
    // computed yet.
    if (cachedTotalSize >= 0)
        return cachedTotalSize;

    if (! isFolder)
        return cachedTotalSize = sizeInBytes;

    juce::int64 total = 0;
    // Children are summed recursively, each caching its own total; sub-items that are not
    // FileTreeItems add nothing.
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* child = dynamic_cast<FileTreeItem*> (getSubItem (i)))
            total += child->getTotalSizeBytes();

    return cachedTotalSize = total;
}

juce::String FileTreeItem::getDisplayName() const
{
    return displayName;
}

juce::int64 FileTreeItem::now() const
{
    // Uses the page's clock so that change marks agree with the owner; without an owner it uses
    // the system clock.
    return owner != nullptr ? owner->nowMs() : juce::Time::currentTimeMillis();
}

//==============================================================================
bool FileTreeItem::mightContainSubItems()
{
    // An empty folder shows no open arrow, and section captions never open.
    return isFolder && ! isSectionHeader && getNumSubItems() > 0;
}

int FileTreeItem::getItemHeight() const
{
    return owner != nullptr ? owner->getRowHeight() : 21;
}

juce::String FileTreeItem::getTooltip()
{
    if (isSectionHeader)
        return {};
    if (isRetry)
        return "Click to retry loading files.";
    if (blobPath.isNotEmpty() || isFolder)
        return "Right-click for more options.";
    return {};
}

void FileTreeItem::paintSectionCaption (juce::Graphics& g, int w, int h, bool dark)
{
    // Two lines at 35% of the row height leave a 78-pixel gap at the centre for the caption, which
    // is drawn in the top 75% of the row.
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);

    g.setColour (pick (dark, 0xff4a4a4a, 0xffc0c0c0));
    g.drawLine (4.0f, 0.35f * fh, fw / 2.0f - 39.0f, 0.35f * fh, 1.0f);
    g.drawLine (fw / 2.0f + 39.0f, 0.35f * fh, fw - 4.0f, 0.35f * fh, 1.0f);

    g.setColour (pick (dark, 0xff999999, 0xff888888));
    g.setFont (fontOfHeight (0.6f * fh, juce::Font::bold));
    g.drawText (getDisplayName(), 0, 0, w, static_cast<int> (0.75f * fh), juce::Justification::centred, true);
}

void FileTreeItem::paintItem (juce::Graphics& g, int w, int h)
{
    // Without an owner the row paints in light colours.
    const bool dark = owner != nullptr && owner->isDarkMode();
    const auto fh = static_cast<float> (h);

    if (isSectionHeader)
    {
        paintSectionCaption (g, w, h, dark);
        return;
    }

    // The drop highlight takes precedence over selection and is drawn only on folders.
    if (isFolder && isDropHighlighted)
    {
        g.fillAll (pick (dark, 0xff2a5070, 0xffb8d8f0));
        g.setColour (pick (dark, 0xff5ec4d4, 0xff4a90d9));
        g.drawRect (0, 0, w, h, 2);
    }
    else if (isSelected())
    {
        g.fillAll (pick (dark, 0xff3d4a54, 0xffadd8e6));
    }

    // The icon square is the row height less 4, but at least 12; for example, a 21-pixel row gets
    // a 17-pixel icon at y = (21 - 17) / 2 = 2.
    const int s = juce::jmax (h - 4, 12);
    const auto icon = isFolder ? (getNumSubItems() > 0 ? filemanager::RowIcons::getFolderWithContents() : filemanager::RowIcons::getEmptyFolder())
                               : filemanager::RowIcons::getFile (dark);
    if (icon.isValid())
        g.drawImageWithin (icon, 2, (h - s) / 2, s, s, juce::RectanglePlacement::centred);

    // The text starts 8 pixels past the icon's width; a change dot moves it a further 10.
    int x = s + 8;

    if (hasRecentChange())
    {
        // Green for a new file, orange for any other change type.
        g.setColour (changeType == FileChangeType::newFile ? pick (dark, 0xff4caf50, 0xff2e7d32) : pick (dark, 0xffff9800, 0xffe65100));
        g.fillEllipse (static_cast<float> (x), fh / 2.0f - 3.0f, 6.0f, 6.0f);
        x += 10;
    }

    if (isRetry)
    {
        g.setColour (pick (dark, 0xffcc8844, 0xffaa5500));
        g.setFont (fontOfHeight (0.65f * fh, juce::Font::italic));
        // A retry row shows only its italic name, with no size.
        g.drawText (getDisplayName(), x, 0, juce::jmax (0, w - 4 - x), h, juce::Justification::centredLeft, true);
        return;
    }

    const auto textColour = pick (dark, 0xfff0f0f0, 0xff000000);
    const auto sizeColour = pick (dark, 0xffb0b0b0, 0xff808080);
    const auto nameFont = fontOfHeight (0.7f * fh);
    const auto text = getDisplayName();

    // A folder draws its name, an optional QuickShare badge and a size one after another, placing
    // each by measuring the text before it.
    if (isFolder && owner != nullptr)
    {
        g.setColour (textColour);
        g.setFont (nameFont);
        const int nameWidth = nameFont.getStringWidth (text);
        // Drawn in a box just wider than its measured width, without ellipsis, so the badge can
        // start 6 pixels after the name.
        g.drawText (text, x, 0, nameWidth + 4, h, juce::Justification::centredLeft, false);

        int after = x + nameWidth + 6;

        if (owner->hasActiveQuickShare (blobPath))
        {
            const auto remaining = owner->getQuickShareTimeRemaining (blobPath);
            const auto badge = remaining.isEmpty() ? juce::String ("(QuickShared)") : "(QuickShared " + remaining + ")";
            const auto badgeFont = fontOfHeight (0.6f * fh, juce::Font::bold);
            const int badgeWidth = badgeFont.getStringWidth (badge);

            g.setColour (pick (dark, 0xff5ec4d4, 0xff0088a0));
            g.setFont (badgeFont);
            g.drawText (badge, after, 0, badgeWidth + 4, h, juce::Justification::centredLeft, false);
            // This equals the old value plus badgeWidth + 6, so the size text starts 6 pixels
            // after the badge.
            after = x + nameWidth + badgeWidth + 12;
        }

        // The owner's storage text wins; only without it is the summed size of the loaded children
        // shown, and nothing is shown when that sum is 0.
        auto sizeText = owner->getStorageText (this);
        if (sizeText.isNotEmpty())
            sizeText = "(" + sizeText + ")";
        else if (const auto total = getTotalSizeBytes(); total > 0)
            sizeText = "(" + formatFileSize (total) + ")";

        if (sizeText.isNotEmpty())
        {
            g.setColour (sizeColour);
            g.setFont (fontOfHeight (0.6f * fh));
            g.drawText (sizeText, after, 0, juce::jmax (0, w - after), h, juce::Justification::centredLeft, false);
        }
        return;
    }

    g.setColour (textColour);
    g.setFont (nameFont);
    // A file row leaves the right 80 pixels for its size, which is drawn right-aligned in a
    // 70-pixel box ending 5 pixels from the edge.
    g.drawText (text, x, 0, juce::jmax (0, w - x - 80), h, juce::Justification::centredLeft, true);

    // Zero-byte files show no size.
    if (sizeInBytes > 0)
    {
        g.setColour (sizeColour);
        g.drawText (formatFileSize (sizeInBytes), w - 75, 0, 70, h, juce::Justification::centredRight, false);
    }
}

//==============================================================================
void FileTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (isSectionHeader || owner == nullptr)
        return;

    if (isRetry)
    {
        // A retry row reloads only the root that markAsRetry gave it.
        owner->reload (ScopeSet::of (retryRoot));
        return;
    }

    // A left click toggles the folder only inside the indent and icon area; a click on the name
    // does nothing here.
    if (! e.mods.isRightButtonDown())
    {
        if (isFolder && getNumSubItems() > 0)
        {
            const int indent = getOwnerView() != nullptr ? getOwnerView()->getIndentSize() : 20;
            // Example: an indent of 20 and a row height of 21 give 20 + 8 + 17 = 45, so clicks at
            // x up to 45 toggle the folder.
            if (e.x <= indent + 8 + juce::jmax (getItemHeight() - 4, 12))
                setOpen (! isOpen());
        }
        return;
    }

    if (blobPath.isNotEmpty() || isFolder)
        showMenu();
}

std::vector<filemanager::RowMenuEntry> FileTreeItem::buildMenu()
{
    // Captions, retry rows and rows with neither a path nor folder kind get no menu, and an empty
    // menu shows nothing.
    if (owner == nullptr || isSectionHeader || isRetry || (blobPath.isEmpty() && ! isFolder))
        return {};

    filemanager::RowMenuFacts facts;
    facts.isFolder = isFolder;
    facts.isViewer = owner->isViewerRole (this);
    facts.isScopeRoot = owner->isContainerRoot (this);
    facts.isProjectFolder = owner->isProjectRootItem (this);
    // Asked only for folders, so a file row never reports an active QuickShare.
    facts.hasActiveQuickShare = isFolder && owner->hasActiveQuickShare (blobPath);
    facts.scope = owner->scopeOf (this).kind;
    facts.projectSortMode = owner->getProjectSortMode();
    return filemanager::buildRowMenu (facts);
}

filemanager::RowCommand FileTreeItem::makeCommand (filemanager::RowCommandId id)
{
    filemanager::RowCommand command;
    command.id = id;
    command.blobPath = blobPath;
    command.isFolder = isFolder;
    command.name = name;
    // Counts only the child rows loaded in the tree.
    command.childRows = isFolder ? getNumSubItems() : 0;
    if (owner != nullptr)
    {
        command.scope = owner->scopeOf (this);
        command.isScopeRoot = owner->isContainerRoot (this);
    }
    return command;
}

void FileTreeItem::showMenu()
{
    const auto entries = buildMenu();
    if (entries.empty())
        return;

    // The callback holds copies and the page's alive flag, never this row.
    const auto template_ = makeCommand (filemanager::RowCommandId::download);
    toPopupMenu (entries).showMenuAsync (juce::PopupMenu::Options(),
                                         ifAlive (owner->getAliveFlag(), [pageOwner = owner, template_] (int result)
                                         {
                                             // A dismissed menu returns 0; any result that
                                             // isRowCommandId rejects runs nothing.
                                             if (! filemanager::isRowCommandId (result))
                                                 return;
                                             auto command = template_;
                                             command.id = static_cast<filemanager::RowCommandId> (result);
                                             pageOwner->runRowCommand (command);
                                         }));
}

//==============================================================================
bool FileTreeItem::isDraggableRow()
{
    // Rows without a blob path (scope roots, project folders, placeholders)
    // would name a whole scope or project as a source: they are not dragged.
    return owner != nullptr && ! isSectionHeader && ! isRetry && blobPath.isNotEmpty()
        && ! owner->isViewerRole (this);
}

juce::var FileTreeItem::getDragSourceDescription()
{
    if (! isDraggableRow())
        return {};

    juce::Array<juce::var> items;
    ScopeKey scope;

    // With several rows selected, all draggable selected rows go together, but only if they share
    // one scope.
    if (auto* view = getOwnerView(); view != nullptr && view->getNumSelectedItems() > 1)
    {
        bool first = true;
        for (int i = 0; i < view->getNumSelectedItems(); ++i)
        {
            auto* row = dynamic_cast<FileTreeItem*> (view->getSelectedItem (i));
            if (row == nullptr || ! row->isDraggableRow())
                continue;

            const auto rowScope = owner->scopeOf (row);
            if (first)
            {
                scope = rowScope;
                first = false;
            }
            else if (rowScope != scope)
            {
                // Returning an empty var refuses the whole drag when the selection mixes scopes.
                return {};
            }
            items.add (filemanager::makeFileDragItem (row->blobPath, row->isFolder, row->name, row->sizeInBytes));
        }
    }

    // A single selection, or a multi-selection with no draggable rows, drags just this row, which
    // passed isDraggableRow above.
    if (items.isEmpty())
    {
        scope = owner->scopeOf (this);
        items.add (filemanager::makeFileDragItem (blobPath, isFolder, name, sizeInBytes));
    }

    return filemanager::makeFileDragDescription (items, scope);
}

bool FileTreeItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (! isFolder || isSectionHeader)
        return false;

    const auto items = filemanager::readDragItems (details.description);
    if (owner == nullptr || items.isEmpty())
        return false;

    // Paths are compared within one scope only: "A" of the personal root is
    // not the QuickShare folder "A".
    const auto destination = owner->scopeOf (this);
    const auto source = filemanager::readDragSource (details.description, destination);
    if (! source.has_value() || ! filemanager::canDropInto (destination, blobPath, *source, items))
        return false;

    // Accepting the drag also moves the owner's drop highlight onto this folder.
    owner->setDropHighlightItem (this);
    return true;
}

void FileTreeItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    dropDescription (details.description);
}

void FileTreeItem::dropDescription (const juce::var& description)
{
    if (owner == nullptr)
        return;

    // Cleared first, so the highlight goes away even when the drop is then refused.
    owner->clearDropHighlight();

    const auto items = filemanager::readDragItems (description);
    // isInterestedInDragSource does not check the role, so a viewer's folder can still highlight;
    // the drop itself stops here.
    if (owner->isViewerRole (this) || items.isEmpty())
        return;

    // Rows without a blob path never start a drag; a description naming one
    // would move a whole scope, so it is refused here as well.
    for (const auto& item : items)
        if (item.getProperty ("blobPath", {}).toString().isEmpty())
            return;

    const auto destination = owner->scopeOf (this);
    // Reads the raw project id text, before readDragSource would fill an empty id from the
    // destination.
    if (filemanager::isFromAnotherProject (description, destination))
    {
        owner->getDialogs().showMessage (ui::DialogService::Icon::warning, "Not Supported",
                                         "Moving or copying between different projects is not yet supported.");
        return;
    }

    const auto source = filemanager::readDragSource (description, destination);
    if (! source.has_value())
        return;   // names no scope the page knows: nothing to move

    // Only the folder and the scopes are set here; id is chosen in the answer callback.
    filemanager::RowCommand command;
    command.destinationFolder = blobPath;
    // scope holds the source, and destinationScope the scope the items go into.
    command.scope = *source;
    command.destinationScope = destination;

    juce::String message;
    const bool single = items.size() == 1;
    if (single)
    {
        const auto& item = items.getReference (0);
        command.blobPath = item.getProperty ("blobPath", {}).toString();
        command.isFolder = item.getProperty ("isFolder", false);
        command.name = item.getProperty ("itemName", {}).toString();
        // The name is cleaned for display only; the command keeps the raw name.
        message = "What would you like to do with '" + listing::cleanForDisplay (command.name) + "'?";
    }
    else
    {
        // Several items travel as the raw var array instead of the single-item fields.
        command.items = items;
        message = "What would you like to do with " + juce::String (items.size()) + " items?";
    }

    enum { moveChoice = 1, copyChoice = 2 };
    owner->getDialogs().askChoice (ui::DialogService::Icon::question, "Move or Copy?", message,
                                   { { "Move", moveChoice }, { "Copy", copyChoice }, { "Cancel", 0 } },
                                   ifAlive (owner->getAliveFlag(), [pageOwner = owner, command, single] (int choice) mutable
                                   {
                                       // Cancel gives 0, like a closed dialog, and runs nothing.
                                       if (choice != moveChoice && choice != copyChoice)
                                           return;
                                       // A single item maps to move or copy, several items to
                                       // their batch forms.
                                       if (single)
                                           command.id = choice == moveChoice ? filemanager::RowCommandId::moveItem : filemanager::RowCommandId::copyItem;
                                       else
                                           command.id = choice == moveChoice ? filemanager::RowCommandId::batchMoveItems : filemanager::RowCommandId::batchCopyItems;
                                       pageOwner->runRowCommand (command);
                                   }));
}
