// folder_prefs.txt on disk: what the Files page reads of it, and its two
// writers, the Files page and the Projects page's sort line, each keeping
// the other's lines.

#include "FolderPrefsFile.h"
#include "LogReader.h"
#include "ProjectListSortLine.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace folderprefsfiletests
{
using namespace folderprefs;

namespace
{
// Reads the file as raw bytes, not as text, so the expected strings below check the exact CRLF
// endings. The last test also uses it on a plain file standing where the folder should be.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data.toString().toStdString();
}

// Each test gets a fresh temp root. prefs() names fileName inside a "quillmere" subfolder that the
// constructor does not create, so tests can show that save makes that folder and that a file in
// its place makes the write fail.
struct PrefsFolder
{
    PrefsFolder() { EXPECT_TRUE (temp.root.createDirectory()); }

    juce::File prefs() const { return temp.root.getChildFile ("quillmere").getChildFile (fileName); }

    testsupport::TempFolder temp;
};
} // namespace

// Three cases each give no value: no file at all, a file of only whitespace and line breaks, and a
// folder bearing the file's name.
TEST (FolderPrefsFile, MissingOrBlankFilesGiveNothing)
{
    PrefsFolder folder;
    EXPECT_FALSE (load (folder.prefs()).has_value());

    ASSERT_TRUE (folder.prefs().getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.prefs().replaceWithText (" \r\n\t\n"));
    EXPECT_FALSE (load (folder.prefs()).has_value());

    ASSERT_TRUE (folder.prefs().deleteFile());
    // The text file is deleted first so that a folder can take its name.
    ASSERT_TRUE (folder.prefs().createDirectory());   // a folder of that name
    EXPECT_FALSE (load (folder.prefs()).has_value());
}

// Only the first upload line naming an existing folder is taken. The later missing and relative
// paths do not replace it. The download line names a plain file, so it gives nothing, while the
// raw lines still reach parsed.
TEST (FolderPrefsFile, OnlyFoldersThatExistAreTaken)
{
    PrefsFolder folder;
    // The name holds UTF-8 and a ':' after the prefix, so the whole rest of the line must be read
    // as one path.
    const auto music = folder.temp.root.getChildFile ("M\xc3\xbcsic: takes");
    ASSERT_TRUE (music.createDirectory());
    const auto aFile = folder.temp.root.getChildFile ("plain.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    ASSERT_TRUE (folder.prefs().getParentDirectory().createDirectory());
    const auto text = "upload:" + music.getFullPathName().toStdString() + "\r\n"
                      "upload:" + folder.temp.root.getChildFile ("gone").getFullPathName().toStdString() + "\r\n"
                      "upload:relative/folder\r\n"
                      "download:" + aFile.getFullPathName().toStdString() + "\r\n"
                      "folderStates:saved\r\n";
    // replaceWithData writes the bytes as given, so the CRLF endings stay in the file.
    ASSERT_TRUE (folder.prefs().replaceWithData (text.data(), text.size()));

    const auto loaded = load (folder.prefs());
    ASSERT_TRUE (loaded.has_value());
    ASSERT_TRUE (loaded->uploadFolder.has_value());
    EXPECT_EQ (*loaded->uploadFolder, music) << "a later line naming no folder does not replace it";
    EXPECT_FALSE (loaded->downloadFolder.has_value()) << "a file is no folder";
    EXPECT_TRUE (loaded->parsed.folderStatesSaved);
}

// A save writes every line in a fixed order. Mode 0 is written as "newest", an unset download
// folder as an empty "download:" line, and "folderStates:saved" is always written. The Projects
// page and the Files page then each rewrite the file without dropping the other's lines.
TEST (FolderPrefsFile, SaveWritesTheFileAndCarriesTheProjectsPagesLine)
{
    PrefsFolder folder;
    testsupport::LogReader log;

    Snapshot snapshot;
    snapshot.uploadFolder = "/u";
    snapshot.openFolders = { { "personal", { "a:b" } } };
    snapshot.containerOpen = { { "personal", true } };
    ASSERT_TRUE (save (folder.prefs(), snapshot)) << "creates the folder";
    EXPECT_EQ (bytesOf (folder.prefs()), "upload:/u\r\ndownload:\r\nprojectSort:newest\r\nfolderStates:saved\r\n"
                                         "openFolder:personal:a:b\r\ncontainerOpen:personal:1\r\n");
    // Each successful save logs exactly once.
    EXPECT_EQ (log.count ("Saved folder preferences"), 1);

    // The Projects page toggles its order: the Files page's lines stay...
    ASSERT_TRUE (pages::projectlistsort::save (folder.prefs(), false));
    const auto afterProjectsPage = load (folder.prefs());
    ASSERT_TRUE (afterProjectsPage.has_value());
    EXPECT_EQ (afterProjectsPage->parsed.savedOpenFolders, snapshot.openFolders);
    EXPECT_EQ (afterProjectsPage->parsed.uploadFolders, std::vector<std::string> { "/u" });

    // ...and the Files page's next save keeps the Projects page's order.
    snapshot.projectSortMode = 2;
    ASSERT_TRUE (save (folder.prefs(), snapshot));
    // The Projects page saved a descending order, and the Files page's later save kept its line.
    EXPECT_FALSE (pages::projectlistsort::loadAscending (folder.prefs()));
    // Mode 2 is written as name_desc, and the carried "projectListSort:desc" line goes last.
    EXPECT_EQ (bytesOf (folder.prefs()), "upload:/u\r\ndownload:\r\nprojectSort:name_desc\r\nfolderStates:saved\r\n"
                                         "openFolder:personal:a:b\r\ncontainerOpen:personal:1\r\nprojectListSort:desc\r\n");
}

// Unlike a blank file, a file holding only the Projects page's line loads as a value. Every Files
// page field in it keeps its default.
TEST (FolderPrefsFile, AFileOfOnlyTheProjectsPagesLineGivesTheDefaults)
{
    PrefsFolder folder;
    ASSERT_TRUE (pages::projectlistsort::save (folder.prefs(), false));

    const auto loaded = load (folder.prefs());
    ASSERT_TRUE (loaded.has_value());
    EXPECT_EQ (loaded->parsed.projectSortMode, 0);
    EXPECT_FALSE (loaded->parsed.folderStatesSaved);
    EXPECT_FALSE (loaded->uploadFolder.has_value());
    EXPECT_TRUE (loaded->parsed.containerOpenStates.empty());
}

// A file stands where the application-data folder would go. The save fails, logs the failure once
// and no success, and leaves that file's bytes as they were.
TEST (FolderPrefsFile, AFailedWriteIsLoggedAsAFailureAndLeavesTheFile)
{
    PrefsFolder folder;
    testsupport::LogReader log;

    // The application-data folder cannot be made: a file stands in its place.
    ASSERT_TRUE (folder.prefs().getParentDirectory().replaceWithText ("in the way"));
    // A default Snapshot: its content does not matter, because the write cannot happen.
    EXPECT_FALSE (save (folder.prefs(), {}));
    EXPECT_EQ (log.count ("Failed to save folder preferences"), 1);
    EXPECT_EQ (log.count ("Saved folder preferences"), 0);
    EXPECT_EQ (bytesOf (folder.prefs().getParentDirectory()), "in the way");
}
} // namespace folderprefsfiletests
