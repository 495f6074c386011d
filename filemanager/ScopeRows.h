#pragma once

#include "FileTreeItem.h"

#include <ProjectRole.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** One project folder of the tree. */
struct ProjectFolderEntry
{
    std::string id;
    std::string name;
    backend::ProjectRole role = backend::ProjectRole::unknown;
    std::string roleName;      // as the project list named the role: shown, never compared
    std::string blobPrefix;    // from the latest read grant, "" until then
    double usedMB = 0.0;
    FileTreeItem* folderItem = nullptr;   // owned by the tree
};

namespace filemanager
{
/** The Files page's fixed rows (the hidden root, the "Personal" and
    "QuickShare" captions and roots, the "Projects" caption) and its project
    folders, with the lookups that tell which scope and project a row lies in.

    Owns the hidden root row and so every row. A rebuild of the project
    folders replaces their rows and entries together, so no entry ever points
    at a deleted row. Message thread only. */
class ScopeRows
{
public:
    explicit ScopeRows (FileRowOwner& owner);
    ~ScopeRows();

    FileTreeItem* getRoot() const noexcept { return rootItem.get(); }
    FileTreeItem* personalHeaderItem = nullptr;
    FileTreeItem* personalRootItem = nullptr;
    FileTreeItem* sharedHeaderItem = nullptr;
    FileTreeItem* sharedRootItem = nullptr;
    FileTreeItem* getProjectsHeader() const noexcept { return projectsHeaderItem; }

    /** Hands the root row to the tree view, or takes it back (nullptr). */
    void attachTo (juce::TreeView* view);

    //==============================================================================
    FileTreeItem* findProjectRootItem (FileTreeItem* row) const;

    /** The root a row lies under: its project's, else the QuickShare root's
        when the row is that root or below it, else the personal one (a null
        row too). */
    ScopeKey scopeOf (FileTreeItem* row) const;

    /** The row a root's listing goes into; null for a project without a folder. */
    FileTreeItem* rowOf (const ScopeKey& root);
    bool isProjectRootItem (FileTreeItem* row) const;
    bool isViewerRole (FileTreeItem* row) const;
    bool isContainerRoot (FileTreeItem* row) const;

    /** The entry of a project, by id; null when there is none. */
    ProjectFolderEntry* findProject (const std::string& projectId);
    const ProjectFolderEntry* findProjectOfRow (FileTreeItem* folderRow) const;

    //==============================================================================
    struct Project
    {
        std::string id, name, role;
        double usedMB = 0.0;
    };

    /** Replaces the "Projects" caption and every project folder (none when
        the list is empty). Returns the new entries in row order. */
    const std::vector<ProjectFolderEntry>& setProjects (const std::vector<Project>& projects);
    const std::vector<ProjectFolderEntry>& getProjects() const noexcept { return projectFolders; }

    /** Removes the rows under both scope roots and every project folder. */
    void clearAll();

private:
    FileTreeItem* addFixedRow (const juce::String& name, bool isFolder, bool isHeader);
    void removeProjects();

    FileRowOwner& owner;
    std::unique_ptr<FileTreeItem> rootItem;
    FileTreeItem* projectsHeaderItem = nullptr;
    std::vector<ProjectFolderEntry> projectFolders;
    std::unordered_map<FileTreeItem*, size_t> projectItemIndex;
    juce::TreeView* attachedView = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopeRows)
};
} // namespace filemanager
