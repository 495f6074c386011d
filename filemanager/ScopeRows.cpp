/*
 * Builds the Files page's tree under one hidden "Storage" row and keeps each project folder's
 * entry in projectFolders, with projectItemIndex mapping a project's row to its entry's position
 * there. The lookups walk from a row up through its parents until they meet a project row or the
 * QuickShare root. setProjects, removeProjects and clearAll change rows and entries together, so
 * the index and the vector always describe the same rows.
 */
#include "ScopeRows.h"

#include "DisplayText.h"

namespace filemanager
{
ScopeRows::ScopeRows (FileRowOwner& rowOwner)
    : owner (rowOwner),
      rootItem (std::make_unique<FileTreeItem> ("Storage", true, juce::String(), &rowOwner, 0))
{
    // Each fixed row is appended to the root, so this order is the order shown: Personal caption
    // and root, then QuickShare caption and root; the "Projects" caption and project folders come
    // after them.
    personalHeaderItem = addFixedRow ("Personal", false, true);
    personalRootItem = addFixedRow ("Personal", true, false);
    sharedHeaderItem = addFixedRow ("QuickShare", false, true);
    sharedRootItem = addFixedRow ("QuickShare", true, false);

    rootItem->setOpen (true);
    personalRootItem->setOpen (true);
    sharedRootItem->setOpen (true);
}

ScopeRows::~ScopeRows()
{
    // The view is let go of the root row before that row is deleted, so it is never left pointing
    // at a deleted row.
    attachTo (nullptr);
    rootItem.reset();
}

FileTreeItem* ScopeRows::addFixedRow (const juce::String& name, bool isFolder, bool isHeader)
{
    auto* row = new FileTreeItem (name, isFolder, {}, &owner, 0);   // owned by the root row
    row->isSectionHeader = isHeader;
    rootItem->addSubItem (row);
    return row;
}

void ScopeRows::attachTo (juce::TreeView* view)
{
    // The previous view gives up the root first, so one root row is never shown by two views at
    // once.
    if (attachedView != nullptr)
        attachedView->setRootItem (nullptr);

    attachedView = view;

    if (attachedView != nullptr)
    {
        attachedView->setRootItem (rootItem.get());
        // The "Storage" row itself stays hidden; its children show as the top level.
        attachedView->setRootItemVisible (false);
    }
}

//==============================================================================
FileTreeItem* ScopeRows::findProjectRootItem (FileTreeItem* row) const
{
    // Starts at the row itself, so a project row gives itself; parents are plain TreeViewItems,
    // hence the cast before the index lookup.
    for (auto* item = static_cast<juce::TreeViewItem*> (row); item != nullptr; item = item->getParentItem())
        if (auto* candidate = dynamic_cast<FileTreeItem*> (item); candidate != nullptr && projectItemIndex.count (candidate) > 0)
            return candidate;

    return nullptr;
}

const ProjectFolderEntry* ScopeRows::findProjectOfRow (FileTreeItem* folderRow) const
{
    // A null row, or one that is not a project row, is missing from the index and gives null.
    const auto it = projectItemIndex.find (folderRow);
    return it == projectItemIndex.end() ? nullptr : &projectFolders[it->second];
}

ScopeKey ScopeRows::scopeOf (FileTreeItem* row) const
{
    if (row == nullptr)
        return ScopeKey::personal();
    // Project membership is tested before the QuickShare walk, so a row inside a project folder
    // always gives that project's key.
    if (const auto* entry = findProjectOfRow (findProjectRootItem (row)))
        return ScopeKey::project (entry->id);

    for (auto* item = static_cast<juce::TreeViewItem*> (row); item != nullptr; item = item->getParentItem())
        if (item == sharedRootItem)
            return ScopeKey::shared();

    return ScopeKey::personal();
}

FileTreeItem* ScopeRows::rowOf (const ScopeKey& root)
{
    if (root.isPersonal())
        return personalRootItem;
    if (root.isShared())
        return sharedRootItem;
    auto* entry = findProject (root.projectId);
    return entry != nullptr ? entry->folderItem : nullptr;
}

bool ScopeRows::isProjectRootItem (FileTreeItem* row) const
{
    return row != nullptr && projectItemIndex.count (row) > 0;
}

bool ScopeRows::isViewerRole (FileTreeItem* row) const
{
    const auto* entry = findProjectOfRow (findProjectRootItem (row));
    return entry != nullptr && entry->role == backend::ProjectRole::viewer;
}

bool ScopeRows::isContainerRoot (FileTreeItem* row) const
{
    return row != nullptr && (row == personalRootItem || row == sharedRootItem);
}

ProjectFolderEntry* ScopeRows::findProject (const std::string& projectId)
{
    for (auto& entry : projectFolders)
        if (entry.id == projectId)
            return &entry;
    return nullptr;
}

//==============================================================================
void ScopeRows::removeProjects()
{
    // The index goes first, while its keys still point at the rows about to be deleted.
    projectItemIndex.clear();
    projectFolders.clear();

    // Walks backwards, so removing at index i never shifts a row not yet visited; the true deletes
    // the removed row, and only the four fixed scope rows stay.
    for (int i = rootItem->getNumSubItems(); --i >= 0;)
    {
        auto* row = rootItem->getSubItem (i);
        if (row != personalHeaderItem && row != personalRootItem && row != sharedHeaderItem && row != sharedRootItem)
            rootItem->removeSubItem (i, true);
    }
    projectsHeaderItem = nullptr;
}

const std::vector<ProjectFolderEntry>& ScopeRows::setProjects (const std::vector<Project>& projects)
{
    removeProjects();

    if (projects.empty())
        return projectFolders;

    projectsHeaderItem = addFixedRow ("Projects", false, true);

    for (const auto& project : projects)
    {
        // Server text: shown without control or bidi characters, and never a path.
        auto* row = new FileTreeItem (juce::String::fromUTF8 (listing::cleanForDisplay (project.name).c_str()), true, {}, &owner, 0);
        rootItem->addSubItem (row);   // owned by the root row

        ProjectFolderEntry entry;
        entry.id = project.id;
        entry.name = project.name;
        entry.role = backend::projectRoleFrom (project.role);
        entry.roleName = project.role;
        entry.usedMB = project.usedMB;
        entry.folderItem = row;
        // The entry's position is taken before push_back, so it is the index the entry lands at:
        // the first project gets 0, the second 1.
        projectItemIndex[row] = projectFolders.size();
        projectFolders.push_back (std::move (entry));
    }
    return projectFolders;
}

void ScopeRows::clearAll()
{
    // Sizes are reset along with the rows, so an emptied root shows no total left over from its
    // old rows.
    personalRootItem->clearSubItems();
    personalRootItem->resetCachedTotalSize();
    sharedRootItem->clearSubItems();
    sharedRootItem->resetCachedTotalSize();
    removeProjects();
}
} // namespace filemanager
