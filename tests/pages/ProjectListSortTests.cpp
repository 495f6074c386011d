// The Projects page's sort line in folder_prefs.txt, a file the Files page
// writes too: reading the order, and rewriting only this page's line.

#include "LogReader.h"
#include "ProjectListSortLine.h"
#include "ProjectListView.h"

#include "TestSupport.h"

namespace sortline = pages::projectlistsort;

TEST (ProjectListSortLine, TheLastSortLineDecidesAndOnlyDescMeansDescending)
{
    struct Case { const char* text; bool ascending; };
    for (const auto c : { Case { "", true },
                          Case { "upload:/a\r\ndownload:/b\r\n", true },
                          Case { "projectListSort:desc", false },
                          Case { "projectListSort: desc \r\n", false },
                          Case { "projectListSort:DESC", true },
                          Case { "projectListSort:descending", true },
                          Case { "projectListSort:desc\nprojectListSort:asc", true },
                          Case { "projectListSort:asc\rprojectListSort:desc", false },
                          Case { "  projectListSort:desc\r\nupload:/a", false },       // the first line, trimmed with the text
                          Case { "upload:/a\r\n  projectListSort:desc", true },        // indented further down: not the line
                          Case { "ProjectListSort:desc", true },
                          Case { "upload:/a:projectListSort:desc", true } })
        EXPECT_EQ (sortline::readAscending (c.text), c.ascending) << c.text;
}

TEST (ProjectListSortLine, RewritingKeepsEveryOtherLineAsItWas)
{
    struct Case { const char* before; bool ascending; const char* after; };
    for (const auto c : {
             Case { "", false, "projectListSort:desc\r\n" },
             Case { "upload:C:\\Music\\\r\nprojectSort:name_asc\r\n", true,
                    "upload:C:\\Music\\\r\nprojectSort:name_asc\r\nprojectListSort:asc\r\n" },
             // Several sort lines, or one in the middle: exactly one, last.
             Case { "projectListSort:asc\nopenFolder:personal:a:b\nprojectListSort:asc\ncontainerOpen:shared:0\n", false,
                    "openFolder:personal:a:b\r\ncontainerOpen:shared:0\r\nprojectListSort:desc\r\n" },
             // Blank lines at the ends go, those between lines stay; spaces
             // inside a kept line stay, and LF, CR and CRLF all end lines.
             Case { "\r\n\r\nupload:/a b \n\n download:/c\r  \r\n", true,
                    "upload:/a b \r\n\r\n download:/c\r\nprojectListSort:asc\r\n" },
             // UTF-8 and bytes that are not UTF-8 come back as they were.
             Case { "openFolder:project:p1:Songs/Dém\xc3\xb6\r\nopenFolder:personal:\xff\xfe\r\n", true,
                    "openFolder:project:p1:Songs/Dém\xc3\xb6\r\nopenFolder:personal:\xff\xfe\r\nprojectListSort:asc\r\n" } })
    {
        const auto written = sortline::withOrder (c.before, c.ascending);
        EXPECT_EQ (written, c.after) << c.before;
        EXPECT_EQ (sortline::withOrder (written, c.ascending), written) << "written twice: " << c.before;
        EXPECT_EQ (sortline::readAscending (written), c.ascending) << c.before;
    }
}

TEST (ProjectListSortLine, TheSortButtonRewritesTheFileAndANewPageReadsIt)
{
    TempFolder appData;
    const auto prefs = appData.root.getChildFile ("folder_prefs.txt");

    {
        ProjectListView page ({}, appData.root);   // no file yet
        EXPECT_TRUE (page.isSortedAscending());
        EXPECT_EQ (page.getSortButton().getButtonText(), juce::String::charToString (0x25b2));

        std::vector<BackendClient::ProjectSummary> projects (3);
        projects[0].name = "b";
        projects[1].name = "B";
        projects[2].name = "a";
        page.setProjects (projects);

        page.getSortButton().onClick();
        EXPECT_FALSE (page.isSortedAscending());
        EXPECT_EQ (page.getSortButton().getButtonText(), juce::String::charToString (0x25bc));
        EXPECT_EQ (page.getSortButton().getTooltip(), "Sorted Z-A (click to reverse)");
        ASSERT_EQ (page.getProjects().size(), 3u);
        EXPECT_EQ (page.getProjects()[0].name, "b");
        EXPECT_EQ (page.getProjects()[1].name, "a");
        EXPECT_EQ (page.getProjects()[2].name, "B");
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (prefs.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "projectListSort:desc\r\n");

    // The Files page saves its lines meanwhile; the next toggle keeps them.
    ASSERT_TRUE (prefs.replaceWithText ("upload:/music\r\nprojectListSort:desc\r\nfolderStates:saved\r\n"));
    ProjectListView page ({}, appData.root);
    EXPECT_FALSE (page.isSortedAscending());
    EXPECT_EQ (page.getSortButton().getTooltip(), "Sorted Z-A (click to reverse)");

    page.getSortButton().onClick();
    EXPECT_EQ (prefs.loadFileAsString(), "upload:/music\r\nfolderStates:saved\r\nprojectListSort:asc\r\n");
}

TEST (ProjectListSortLine, AFailedWriteIsLoggedAsAFailureAndKeepsTheOrder)
{
    TempFolder temp;
    ASSERT_TRUE (temp.root.createDirectory());
    const auto notAFolder = temp.root.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));

    testsupport::LogReader log;
    EXPECT_FALSE (sortline::save (notAFolder.getChildFile ("folder_prefs.txt"), false));
    EXPECT_EQ (log.linesContaining ("[ERROR] Failed to save the project list order").size(), 1u) << log.text();

    ProjectListView page ({}, notAFolder);
    page.getSortButton().onClick();
    EXPECT_FALSE (page.isSortedAscending());
    EXPECT_EQ (log.count ("Failed to save the project list order"), 2);
}
