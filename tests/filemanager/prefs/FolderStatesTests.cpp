// The saved folder states as a rebuild of a scope's rows consults them.

#include "FolderStates.h"

#include <gtest/gtest.h>

using folderprefs::FolderStates;
using Paths = std::set<std::string>;

TEST (FolderStates, WhichFoldersARebuildOpens)
{
    FolderStates states;
    states.savedOpenFolders = { { "personal", { "Drums", "a:b" } }, { "project:p1", { "Songs" } } };

    // Never saved, nothing open now: every folder opens.
    EXPECT_FALSE (states.foldersToOpen ("shared", {}).has_value());
    EXPECT_FALSE (states.foldersToOpen ("personal", {}).has_value()) << "saved paths alone do not count before a save";

    // Folders open now keep their rows open, with the saved ones.
    EXPECT_EQ (states.foldersToOpen ("personal", { "Mixes" }), (Paths { "Drums", "Mixes", "a:b" }));

    states.folderStatesSaved = true;
    EXPECT_EQ (states.foldersToOpen ("personal", {}), (Paths { "Drums", "a:b" }));
    EXPECT_EQ (states.foldersToOpen ("project:p1", { "Stems" }), (Paths { "Songs", "Stems" }));
    EXPECT_EQ (states.foldersToOpen ("shared", {}), Paths {}) << "saved: only what was open opens";
}

TEST (FolderStates, RootsOpenUnlessSavedClosed)
{
    FolderStates states;
    states.containerOpenStates = { { "shared", false }, { "project:p1", true } };
    EXPECT_TRUE (states.isContainerOpen ("personal"));
    EXPECT_FALSE (states.isContainerOpen ("shared"));
    EXPECT_TRUE (states.isContainerOpen ("project:p1"));

    states.folderStatesSaved = true;
    states.savedOpenFolders = { { "personal", { "a" } } };
    states.clear();
    EXPECT_TRUE (states.isContainerOpen ("shared"));
    EXPECT_FALSE (states.folderStatesSaved);
    EXPECT_FALSE (states.foldersToOpen ("personal", {}).has_value());
}
