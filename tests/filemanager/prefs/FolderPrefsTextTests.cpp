// The lines of folder_prefs.txt as the Files page reads and writes them.

#include "FolderPrefsText.h"

#include <gtest/gtest.h>

namespace folderprefstexttests
{
using namespace folderprefs;

namespace
{
using OpenFolders = std::map<std::string, std::set<std::string>>;
}

// CR, LF and CRLF each end a line. For "project" the key runs up to the second ':' (giving
// "project:p1"), while "personal" and "shared" take everything after the first ':' as the path, so
// "a:b" stays whole. The projectListSort line is kept verbatim, not interpreted.
TEST (FolderPrefsText, EveryLineFormReads)
{
    const auto parsed = parse ("upload:/home/u/Music \r\n"
                               "download:/home/u/Downloads\n"
                               "projectSort:name_desc\r"
                               "folderStates:saved\r\n"
                               "openFolder:personal:Drums\r\n"
                               "openFolder:personal:a:b\r\n"
                               "openFolder:project:p1:Songs/Demo\r\n"
                               "openFolder:shared:Beats/\xc3\xa9t\xc3\xa9\r\n"
                               "containerOpen:personal:1\r\n"
                               "containerOpen:shared:0\r\n"
                               "containerOpen:project:p1:0\r\n"
                               "projectListSort:desc\r\n");

    // The trailing space sits before "\r\n" in the middle of the text, so the trim of the whole
    // text (see the odd-lines test) does not reach it.
    EXPECT_EQ (parsed.uploadFolders, std::vector<std::string> { "/home/u/Music " }) << "the path is not trimmed";
    EXPECT_EQ (parsed.downloadFolders, std::vector<std::string> { "/home/u/Downloads" });
    EXPECT_EQ (parsed.projectSortMode, 2);
    EXPECT_TRUE (parsed.folderStatesSaved);
    EXPECT_EQ (parsed.savedOpenFolders, (OpenFolders { { "personal", { "Drums", "a:b" } },
                                                       { "project:p1", { "Songs/Demo" } },
                                                       { "shared", { "Beats/\xc3\xa9t\xc3\xa9" } } }));
    EXPECT_EQ (parsed.containerOpenStates, (std::map<std::string, bool> { { "personal", true }, { "shared", false },
                                                                           { "project:p1", false } }));
    EXPECT_EQ (parsed.projectListSortLine, "projectListSort:desc");
}

// Each case is the text after "openFolder:". A "project" key without a second ':' falls back to
// the key "project" with the id as its path. An empty id leaves the path starting with ':'. An
// empty key, or no ':' at all, gives an empty key and an empty path.
TEST (FolderPrefsText, OpenFolderKeysAndPaths)
{
    struct Case { const char* rest; const char* key; const char* path; };
    for (const auto c : { Case { "project:p1:Songs/Demo", "project:p1", "Songs/Demo" },
                          Case { "personal:a:b", "personal", "a:b" },
                          Case { "personal:", "personal", "" },              // no path: nothing added
                          Case { "project:p1", "project", "p1" },            // no ':' after the id
                          Case { "project::x", "project", ":x" },            // an empty id
                          Case { ":x", "", "" },                              // an empty key
                          Case { "personal", "", "" } })                      // no ':' at all
    {
        const auto [key, path] = splitKey (c.rest);
        EXPECT_EQ (key, c.key) << c.rest;
        EXPECT_EQ (path, c.path) << c.rest;
    }

    // parse drops an entry whose key or path comes back empty, so none of these three lines adds a
    // folder.
    EXPECT_TRUE (parse ("openFolder:personal:").savedOpenFolders.empty());
    EXPECT_TRUE (parse ("openFolder::x\nopenFolder:personal").savedOpenFolders.empty());
}

// The value is trimmed (" name_desc " gives 2) but matched case-sensitively ("NAME_ASC" gives 0).
// A blank or unknown value gives 0, and the last projectSort line wins even when it is unknown.
TEST (FolderPrefsText, SortModesAndContainerFlags)
{
    struct Sort { const char* line; int mode; };
    for (const auto c : { Sort { "projectSort:newest", 0 }, Sort { "projectSort:name_asc", 1 },
                          Sort { "projectSort: name_desc ", 2 }, Sort { "projectSort:   \nupload:/x", 0 },
                          Sort { "projectSort:NAME_ASC", 0 }, Sort { "projectSort:name_asc\nprojectSort:other", 0 } })
        EXPECT_EQ (parse (c.line).projectSortMode, c.mode) << c.line;

    // Flags read like a leading integer: any nonzero number is open ("  7x" reads as 7, and "-1"
    // counts), while "000", "yes" or nothing is closed. The last line for a key wins.
    struct Flag { const char* line; bool open; };
    for (const auto c : { Flag { "containerOpen:personal:1", true }, Flag { "containerOpen:personal:0", false },
                          Flag { "containerOpen:personal:yes", false }, Flag { "containerOpen:personal:  7x", true },
                          Flag { "containerOpen:personal:-1", true }, Flag { "containerOpen:personal:000", false },
                          Flag { "containerOpen:personal:", false },
                          Flag { "containerOpen:personal:0\ncontainerOpen:personal:1", true } })
        EXPECT_EQ (parse (c.line).containerOpenStates.at ("personal"), c.open) << c.line;

    EXPECT_TRUE (parse ("containerOpen:personal").containerOpenStates.empty()) << "no key without its ':'";
}

// Lines meant for the Projects page leave every Files page field at its default.
TEST (FolderPrefsText, UnknownAndProjectsPageLinesChangeNothing)
{
    const auto parsed = parse ("projectListSort:desc\r\n");
    EXPECT_EQ (parsed.projectSortMode, 0);
    EXPECT_FALSE (parsed.folderStatesSaved);
    EXPECT_TRUE (parsed.uploadFolders.empty());
    EXPECT_TRUE (parsed.savedOpenFolders.empty());

    // Only the whole text is trimmed, not each line. The first line's leading space goes, but "
    // download:" further down is not recognised. "folderStates:" is matched as a prefix, and
    // "Upload:" and "openfolder" do not match.
    const auto odd = parse (" upload:/y\nUpload:/x\n download:/z\nfolderStates:\nfolderStates:saved-later\nopenfolder:personal:a\n");
    EXPECT_EQ (odd.uploadFolders, std::vector<std::string> { "/y" }) << "the text is trimmed, so the first line's spaces go";
    EXPECT_TRUE (odd.downloadFolders.empty()) << "an indented line further down is no download line";
    EXPECT_TRUE (odd.folderStatesSaved) << "any text may follow folderStates:saved";
    EXPECT_TRUE (odd.savedOpenFolders.empty()) << "prefixes are case-sensitive";
}

// The order is upload, download, projectSort, folderStates, then openFolder lines sorted by key
// and then path ("personal" before "shared", "a:b" before "z"). The empty set for project:p2
// writes nothing. containerOpen lines keep the snapshot's own order (p2 before p1), and the
// carried projectListSort line goes last.
TEST (FolderPrefsText, WritesTheLinesInTheirOrderWithCrlf)
{
    Snapshot snapshot;
    snapshot.uploadFolder = "/home/u/Music";
    snapshot.projectSortMode = 1;
    snapshot.openFolders = { { "shared", { "b" } }, { "personal", { "z", "a:b" } }, { "project:p2", {} } };
    snapshot.containerOpen = { { "personal", true }, { "shared", false }, { "project:p2", true }, { "project:p1", false } };
    snapshot.projectListSortLine = "projectListSort:desc";

    EXPECT_EQ (format (snapshot), "upload:/home/u/Music\r\n"
                                  "download:\r\n"
                                  "projectSort:name_asc\r\n"
                                  "folderStates:saved\r\n"
                                  "openFolder:personal:a:b\r\n"
                                  "openFolder:personal:z\r\n"
                                  "openFolder:shared:b\r\n"
                                  "containerOpen:personal:1\r\n"
                                  "containerOpen:shared:0\r\n"
                                  "containerOpen:project:p2:1\r\n"
                                  "containerOpen:project:p1:0\r\n"
                                  "projectListSort:desc\r\n");

    // Any mode outside 1 and 2, including negatives and 3, is written as "newest".
    for (const auto mode : { 0, 3, -1 })
    {
        snapshot.projectSortMode = mode;
        EXPECT_NE (format (snapshot).find ("projectSort:newest\r\n"), std::string::npos) << mode;
    }
}

// Reading back shows how line breaks are handled. The upload line comes back empty, with no extra
// download line, and only the "ok" folder and the clean "personal" flag survive. So a value or key
// holding CR or LF is blanked or its entry left out, rather than split into new lines.
TEST (FolderPrefsText, NoValueCanAddALineOfItsOwn)
{
    // A project id is server text: one holding a line break must not put an
    // "upload:" line (or any other) into the file.
    Snapshot snapshot;
    snapshot.uploadFolder = "/a\r\ndownload:/etc";
    snapshot.openFolders = { { "project:x\nupload:/etc", { "a" } }, { "personal", { "ok", "bad\rupload:/etc" } } };
    snapshot.containerOpen = { { "personal", true }, { "project:x\nupload:/etc", true } };

    const auto written = format (snapshot);
    const auto parsed = parse (written);
    EXPECT_EQ (parsed.uploadFolders, std::vector<std::string> { "" });
    EXPECT_EQ (parsed.downloadFolders, std::vector<std::string> { "" });
    EXPECT_EQ (parsed.savedOpenFolders, (OpenFolders { { "personal", { "ok" } } }));
    EXPECT_EQ (parsed.containerOpenStates, (std::map<std::string, bool> { { "personal", true } }));
}

// The round trip covers backslashes, UTF-8, a ':' in a folder path, "x::y" and a leading space.
// The leading space survives because openFolder lines are never first in the text, so the
// whole-text trim cannot reach them.
TEST (FolderPrefsText, WhatIsWrittenReadsBack)
{
    Snapshot snapshot;
    snapshot.uploadFolder = "C:\\Users\\J\xc3\xb6rg\\Music";
    snapshot.downloadFolder = "/home/u/D: drive";
    snapshot.projectSortMode = 2;
    snapshot.openFolders = { { "personal", { "a:b", "Dr\xc3\xbcms/Kit 1", " lead space" } },
                             { "project:p-9", { "x::y", "\xe6\x9b\xb2" } } };
    snapshot.containerOpen = { { "personal", false }, { "shared", true }, { "project:p-9", false } };

    const auto parsed = parse (format (snapshot));
    EXPECT_EQ (parsed.uploadFolders, std::vector<std::string> { snapshot.uploadFolder });
    EXPECT_EQ (parsed.downloadFolders, std::vector<std::string> { snapshot.downloadFolder });
    EXPECT_EQ (parsed.projectSortMode, 2);
    EXPECT_TRUE (parsed.folderStatesSaved);
    EXPECT_EQ (parsed.savedOpenFolders, snapshot.openFolders);
    EXPECT_EQ (parsed.containerOpenStates, (std::map<std::string, bool> { { "personal", false }, { "shared", true },
                                                                           { "project:p-9", false } }));
}
} // namespace folderprefstexttests
