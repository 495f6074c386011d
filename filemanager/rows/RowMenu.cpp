/*
 * Builds a row's context menu as a plain list of RowMenuEntry from RowMenuFacts, then turns that
 * list into a juce::PopupMenu. Item ids are RowCommandId values, so the id a menu returns maps
 * straight back to a command. Files get a download entry, plus rename and delete unless the user
 * is a viewer. Folders get nothing for viewers, otherwise creation and upload entries. Shared
 * folders add QuickShare entries, rows other than scope roots add rename and delete, and the
 * project scope adds a sort submenu.
 */
#include "RowMenu.h"

#include "RowCommand.h"

namespace filemanager
{
namespace
{
RowMenuEntry item (RowCommandId id, const char* text)
{
    RowMenuEntry entry;
    entry.id = static_cast<int> (id);
    entry.text = juce::String::fromUTF8 (text);
    return entry;
}

// A default entry has id 0, empty text and no submenu, which is what isSeparator tests for.
RowMenuEntry separator()
{
    return {};
}
} // namespace

std::vector<RowMenuEntry> buildRowMenu (const RowMenuFacts& facts)
{
    std::vector<RowMenuEntry> menu;

    // Files return from this branch, so none of the folder entries below ever reach a file row.
    if (! facts.isFolder)
    {
        menu.push_back (item (RowCommandId::download, "Download..."));

        if (! facts.isViewer)
        {
            menu.push_back (separator());
            menu.push_back (item (RowCommandId::renameFile, "Rename file..."));
            menu.push_back (item (RowCommandId::deleteFile, "Delete file..."));
        }
        return menu;
    }

    if (facts.isViewer)
        return menu;

    menu.push_back (item (RowCommandId::createSubfolder, "Create subfolder..."));
    menu.push_back (item (RowCommandId::uploadFiles, "Upload files to this folder..."));

    if (facts.scope == ScopeKind::shared)
    {
        menu.push_back (separator());
        menu.push_back (item (RowCommandId::quickShareRead, "QuickShare (Read Only)..."));
        menu.push_back (item (RowCommandId::quickShareReadWrite, "QuickShare (Read & Write)..."));

        if (facts.hasActiveQuickShare)
            menu.push_back (item (RowCommandId::cancelQuickShare, "Cancel QuickShare..."));
    }

    // Scope roots get no rename or delete; a project folder gets project wording but still uses
    // the renameFolder id for renaming.
    if (! facts.isScopeRoot)
    {
        menu.push_back (separator());
        if (facts.isProjectFolder)
        {
            menu.push_back (item (RowCommandId::renameFolder, "Rename project..."));
            menu.push_back (item (RowCommandId::deleteProject, "Delete project..."));
        }
        else
        {
            menu.push_back (item (RowCommandId::renameFolder, "Rename folder..."));
            menu.push_back (item (RowCommandId::deleteFolder, "Delete folder..."));
        }
    }

    if (facts.scope == ScopeKind::project)
    {
        RowMenuEntry sort;
        sort.subMenuTitle = "Sort projects";
        sort.subMenu = { item (RowCommandId::sortNewest, "Newest First"),
                         item (RowCommandId::sortNameAscending, "Name A-Z"),
                         item (RowCommandId::sortNameDescending, "Name Z-A") };

        // The mode indexes the submenu in its order (0 newest, 1 A-Z, 2 Z-A); a value outside 0 to
        // 2 leaves no entry ticked.
        if (facts.projectSortMode >= 0 && facts.projectSortMode < 3)
            sort.subMenu[static_cast<size_t> (facts.projectSortMode)].ticked = true;

        menu.push_back (separator());
        menu.push_back (std::move (sort));
    }

    return menu;
}

juce::PopupMenu toPopupMenu (const std::vector<RowMenuEntry>& entries)
{
    juce::PopupMenu menu;

    for (const auto& entry : entries)
    {
        // Entries with a non-empty submenu are turned into nested popups by calling this function
        // again.
        if (! entry.subMenu.empty())
            menu.addSubMenu (entry.subMenuTitle, toPopupMenu (entry.subMenu));
        else if (entry.isSeparator())
            menu.addSeparator();
        else
            menu.addItem (entry.id, entry.text, true, entry.ticked);
    }

    return menu;
}
} // namespace filemanager
