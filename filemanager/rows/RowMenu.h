#pragma once

#include "ScopeKey.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace filemanager
{
/** What decides a row's context menu. */
struct RowMenuFacts
{
    bool isFolder = false;
    bool isViewer = false;          // the row lies in a project where the user is a viewer
    bool isScopeRoot = false;       // "Personal" or "QuickShare"
    bool isProjectFolder = false;
    bool hasActiveQuickShare = false;
    ScopeKind scope = ScopeKind::personal;
    int projectSortMode = 0;        // 0 newest, 1 name A-Z, 2 name Z-A
};

/** One entry of the menu; a separator when id is 0 and the text empty. */
struct RowMenuEntry
{
    int id = 0;
    juce::String text;
    bool ticked = false;
    std::vector<RowMenuEntry> subMenu;    // a submenu when not empty
    juce::String subMenuTitle;

    bool isSeparator() const noexcept { return id == 0 && text.isEmpty() && subMenu.empty(); }
};

/** The context menu of a row, in the order the entries are shown. Empty for
    a folder of a viewer's project. */
std::vector<RowMenuEntry> buildRowMenu (const RowMenuFacts& facts);

/** The entries as a JUCE popup menu. */
juce::PopupMenu toPopupMenu (const std::vector<RowMenuEntry>& entries);
} // namespace filemanager
