// The project folders' order and signature, and folder_prefs.txt as the
// Files page saves it from its rows: no stand-ins.

#include "FakeRowOwner.h"
#include "FolderPreferences.h"
#include "FolderPrefsFile.h"
#include "LogReader.h"
#include "ProjectListOrder.h"
#include "ScopeRows.h"
#include "TempFolder.h"

namespace projectfoldertests
{
using namespace filemanager;

namespace
{
// Builds a ProjectSummary with defaults, so each test sets only the fields it checks.
BackendClient::ProjectSummary project (const std::string& id, const std::string& name, const std::string& role = "owner",
                                       int members = 1, double usedMB = 0.0)
{
    BackendClient::ProjectSummary summary;
    summary.id = id;
    summary.name = name;
    summary.role = role;
    summary.memberCount = members;
    summary.usedMB = usedMB;
    return summary;
}

// Reduces projects to their names, kept in order, so order checks read as plain name lists.
std::vector<std::string> namesOf (const std::vector<BackendClient::ProjectSummary>& projects)
{
    std::vector<std::string> names;
    for (const auto& p : projects)
        names.push_back (p.name);
    return names;
}

// Adds a folder row with size 0 under `parent`, which takes ownership of it through addSubItem.
// The row is opened or closed only after it is attached.
FileTreeItem* addFolder (FileTreeItem& parent, FakeRowOwner& owner, const juce::String& name, const juce::String& path, bool open)
{
    auto* row = new FileTreeItem (name, true, path, &owner, 0);
    parent.addSubItem (row);
    row->setOpen (open);
    return row;
}
} // namespace

// Mode 0 keeps the backend's order. Mode 1 sorts by name ascending without regard to case, so
// "Alpha" comes before "beta". Mode 2 sorts descending. An unknown mode such as 7 falls back to
// the backend's order.
TEST (ProjectListOrder, SortModes)
{
    const std::vector<BackendClient::ProjectSummary> list { project ("1", "beta"), project ("2", "Alpha"), project ("3", "gamma") };
    using Names = std::vector<std::string>;
    EXPECT_EQ (namesOf (projectlist::sorted (list, 0)), (Names { "beta", "Alpha", "gamma" })) << "the backend's order";
    EXPECT_EQ (namesOf (projectlist::sorted (list, 1)), (Names { "Alpha", "beta", "gamma" }));
    EXPECT_EQ (namesOf (projectlist::sorted (list, 2)), (Names { "gamma", "beta", "Alpha" }));
    EXPECT_EQ (namesOf (projectlist::sorted (list, 7)), (Names { "beta", "Alpha", "gamma" }));
}

// The signature is one "id:name:role:members:usedMB" line per project, with usedMB written to six
// decimals. An empty list gives "". A change to member count, size, role or name each yields a
// different signature.
TEST (ProjectListOrder, SignatureCoversEveryFieldTheRowsShow)
{
    EXPECT_EQ (projectlist::signature ({}), "");
    EXPECT_EQ (projectlist::signature ({ project ("p1", "Band", "editor", 3, 12.5), project ("p2", "X", "viewer", -1, 0) }),
               "p1:Band:editor:3:12.500000\np2:X:viewer:-1:0.000000\n");

    const auto base = projectlist::signature ({ project ("p1", "Band", "editor", 3, 12.5) });
    for (const auto& changed : { project ("p1", "Band", "editor", 4, 12.5), project ("p1", "Band", "editor", 3, 12.6),
                                 project ("p1", "Band", "viewer", 3, 12.5), project ("p1", "Band 2", "editor", 3, 12.5) })
        EXPECT_NE (projectlist::signature ({ changed }), base) << changed.name << " " << changed.memberCount;

    // 1e300 written in fixed notation runs to about 300 digits. The check is only that it is
    // written at all.
    EXPECT_FALSE (projectlist::signature ({ project ("p", "n", "owner", 1, 1e300) }).empty()) << "a huge figure is written whole";
}

TEST (ScopeRowsProjects, ProjectNamesAreCleanedForDisplay)
{
    FakeRowOwner owner;
    ScopeRows rows (owner);
    // The name literal is split in two so that the hex escape ends before "3". Joined, the '3'
    // would be read as part of the escape. The displayed row name drops the escaped bytes, while
    // the entry keeps them.
    const auto& entries = rows.setProjects ({ { "p1", "Evil\xe2\x80\xae" "3pm.exe\x07", "owner", 0.0 } });
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].folderItem->name, juce::String::fromUTF8 ("Evil3pm.exe"));
    EXPECT_EQ (entries[0].name, "Evil\xe2\x80\xae" "3pm.exe\x07") << "the entry keeps the server's name";
    EXPECT_TRUE (entries[0].folderItem->blobPath.isEmpty()) << "a project name is never a path";
}

// save collects, from the live rows, the open folder paths under each root, each root's open
// state, the sort mode and the upload folder, then writes them to folder_prefs.txt.
TEST (FolderPreferencesSave, TakesTheRowsStatesAndWritesThem)
{
    testsupport::TempFolder appData;
    const auto prefs = appData.root.getChildFile ("folder_prefs.txt");
    FakeRowOwner owner;
    ScopeRows rows (owner);

    auto* drums = addFolder (*rows.personalRootItem, owner, "Drums", "Drums", true);
    addFolder (*drums, owner, "Kit", "Drums/Kit:1", true);
    addFolder (*drums, owner, "Closed", "Drums/Closed", false);
    rows.sharedRootItem->setOpen (false);   // no rows under it: not listed, what was saved for it stays

    // setProjects returns one entry per project, each with its own folder row for that project.
    const auto& entries = rows.setProjects ({ { "p1", "Band", "owner", 0.0 }, { "p2", "Solo", "viewer", 0.0 } });
    addFolder (*entries[0].folderItem, owner, "Songs", "Songs", true);
    entries[0].folderItem->setOpen (true);
    entries[1].folderItem->setOpen (false);

    FolderPreferences preferences (prefs);
    preferences.states.savedOpenFolders = { { "shared", { "old" } } };
    // The fields are upload folder, download folder and project sort mode. The download folder is
    // left empty, and only "/music" is expected among the upload folders.
    const FolderPreferences::PageFolders folders { juce::File ("/music"), juce::File(), 1 };

    testsupport::LogReader log;
    // A successful save returns true and logs exactly one success line.
    ASSERT_TRUE (preferences.save (rows, folders));
    EXPECT_EQ (log.count ("Saved folder preferences"), 1);

    const auto loaded = folderprefs::load (prefs);
    ASSERT_TRUE (loaded.has_value());
    const std::map<std::string, std::set<std::string>> expected { { "personal", { "Drums", "Drums/Kit:1" } },
                                                                 { "shared", { "old" } },
                                                                 { "project:p1", { "Songs" } } };
    EXPECT_EQ (loaded->parsed.savedOpenFolders, expected);
    // Every root's open state is written, including the closed ones: shared and project p2.
    EXPECT_EQ (loaded->parsed.containerOpenStates, (std::map<std::string, bool> { { "personal", true }, { "shared", false },
                                                                                   { "project:p1", true }, { "project:p2", false } }));
    EXPECT_EQ (loaded->parsed.projectSortMode, 1);
    EXPECT_EQ (loaded->parsed.uploadFolders, std::vector<std::string> { juce::File ("/music").getFullPathName().toStdString() });

    // After a successful save, the in-memory states match what was written, and folderStatesSaved
    // is set.
    EXPECT_TRUE (preferences.states.folderStatesSaved);
    EXPECT_EQ (preferences.states.savedOpenFolders, expected);
    EXPECT_FALSE (preferences.states.isContainerOpen ("shared"));
}

// Each case starts from states saved earlier and checks that a root's saved open folders change
// only when that root now has real listed rows. Rows of closed folders clear the root's set. A
// retry row keeps the old set and the old closed state. A project missing from the new list loses
// its entries.
TEST (FolderPreferencesSave, WhatWasSavedForARootStaysUntilItsRowsComeFromAListing)
{
    using States = std::map<std::string, std::set<std::string>>;
    using Open = std::map<std::string, bool>;
    struct Case
    {
        const char* name;
        // A captureless lambda converts to this plain function pointer, so each case can set up
        // its own rows.
        void (*rowsNow) (ScopeRows&, FakeRowOwner&);
        States openFolders;
        Open containers;
    };

    // Saved before: "Drums" open in the closed personal root, "Songs" in the
    // closed project p1.
    const std::vector<Case> cases {
        { "personal listed with every folder closed",
          [] (ScopeRows& rows, FakeRowOwner& owner) { addFolder (*rows.personalRootItem, owner, "Drums", "Drums", false);
                                                      // The personal root is listed and opened, but its
                                                      // only folder is closed, so its saved set becomes
                                                      // empty.
                                                      rows.personalRootItem->setOpen (true); },
          { { "personal", {} }, { "project:p1", { "Songs" } } },
          { { "personal", true }, { "shared", true }, { "project:p1", false } } },
        { "personal failed: a retry row, opened to show it",
          [] (ScopeRows& rows, FakeRowOwner& owner) { rows.personalRootItem->addSubItem (new FileTreeItem ("Error loading files", false, {}, &owner, 0));
                                                      // The personal root holds only the error row from a
                                                      // failed listing. Although it is opened, it is still
                                                      // written as closed, with "Drums" kept.
                                                      rows.personalRootItem->setOpen (true); },
          { { "personal", { "Drums" } }, { "project:p1", { "Songs" } } },
          { { "personal", false }, { "shared", true }, { "project:p1", false } } },
        { "the project list came without p1",
          [] (ScopeRows& rows, FakeRowOwner&) { rows.setProjects ({ { "p2", "Solo", "owner", 0.0 } })[0].folderItem->setOpen (true); },
          { { "personal", { "Drums" } } },
          { { "personal", false }, { "shared", true }, { "project:p2", true } } },
    };

    // Each case gets a fresh temp folder, owner and rows, so no case sees another's file or rows.
    for (const auto& c : cases)
    {
        testsupport::TempFolder appData;
        FakeRowOwner owner;
        ScopeRows rows (owner);
        c.rowsNow (rows, owner);

        FolderPreferences preferences (appData.root.getChildFile ("folder_prefs.txt"));
        // These lines seed the states as an earlier save would have left them: personal and p1
        // closed, each with one open folder.
        preferences.states.savedOpenFolders = { { "personal", { "Drums" } }, { "project:p1", { "Songs" } } };
        preferences.states.containerOpenStates = { { "personal", false }, { "project:p1", false } };
        preferences.states.folderStatesSaved = true;
        ASSERT_TRUE (preferences.save (rows, {})) << c.name;

        const auto loaded = folderprefs::load (appData.root.getChildFile ("folder_prefs.txt"));
        ASSERT_TRUE (loaded.has_value()) << c.name;
        auto written = c.openFolders;
        for (auto it = written.begin(); it != written.end();)
            it = it->second.empty() ? written.erase (it) : std::next (it);   // an empty set writes no line
        EXPECT_EQ (loaded->parsed.savedOpenFolders, written) << c.name;
        EXPECT_EQ (loaded->parsed.containerOpenStates, c.containers) << c.name;
        EXPECT_EQ (preferences.states.savedOpenFolders, c.openFolders) << c.name;
    }
}

// A file placed where the app data folder should be makes the write fail. save then returns false,
// logs a failure instead of success, and keeps the states it took from the rows in memory.
TEST (FolderPreferencesSave, AFailedWriteKeepsTheStatesAndSaysSo)
{
    testsupport::TempFolder appData;
    // Writing text to appData.root puts a plain file at the folder's path, so folder_prefs.txt
    // cannot be created inside it.
    ASSERT_TRUE (appData.root.replaceWithText ("a file where the folder should be"));
    FakeRowOwner owner;
    ScopeRows rows (owner);
    addFolder (*rows.personalRootItem, owner, "Drums", "Drums", true);

    FolderPreferences preferences (appData.root.getChildFile ("folder_prefs.txt"));
    testsupport::LogReader log;
    EXPECT_FALSE (preferences.save (rows, {}));
    EXPECT_EQ (log.count ("Saved folder preferences"), 0);
    EXPECT_EQ (log.count ("Failed to save folder preferences"), 1);
    EXPECT_EQ (preferences.states.savedOpenFolders.at ("personal"), std::set<std::string> { "Drums" });
    EXPECT_TRUE (preferences.states.folderStatesSaved);
}

// load takes the upload folder because it exists. It keeps the default download folder because
// "/no/such/folder" is missing. It maps "name_desc" to sort mode 2 and reads the open folder and
// container lines. CRLF line endings are accepted.
TEST (FolderPreferencesLoad, ReadsTheStatesAndTheFoldersThatExist)
{
    testsupport::TempFolder appData;
    ASSERT_TRUE (appData.root.createDirectory());
    const auto prefs = appData.root.getChildFile ("folder_prefs.txt");
    const auto uploads = appData.root.getChildFile ("uploads");
    ASSERT_TRUE (uploads.createDirectory());
    ASSERT_TRUE (prefs.replaceWithText ("upload:" + uploads.getFullPathName() + "\r\ndownload:/no/such/folder\r\n"
                                        "projectSort:name_desc\r\nopenFolder:personal:a\r\ncontainerOpen:shared:0\r\n"));

    FolderPreferences preferences (prefs);
    FolderPreferences::PageFolders folders { juce::File ("/default"), juce::File ("/default"), 0 };
    testsupport::LogReader log;
    preferences.load (folders);

    EXPECT_EQ (folders.lastUploadDirectory, uploads);
    EXPECT_EQ (folders.lastDownloadDirectory, juce::File ("/default"));
    EXPECT_EQ (folders.projectSortMode, 2);
    // folderStatesSaved stays false unless the file carries its own marker line.
    EXPECT_FALSE (preferences.states.folderStatesSaved) << "no folderStates:saved line";
    EXPECT_EQ (preferences.states.savedOpenFolders.at ("personal"), std::set<std::string> { "a" });
    EXPECT_FALSE (preferences.states.isContainerOpen ("shared"));
    // The log line reports the folders as finally chosen, so the download folder shows the
    // default, not the missing path.
    EXPECT_EQ (log.count ("Loaded folder preferences: Upload: " + uploads.getFullPathName().toStdString()
                          + ", Download: " + juce::File ("/default").getFullPathName().toStdString()), 1);
}
} // namespace projectfoldertests
