// The Projects page without a backend: layout, row texts, the member list's
// size, name checks, the selection across a new list, and how it looks.

#include "MemberListComponent.h"
#include "ProjectCreationDialog.h"
#include "ProjectListView.h"
#include "ProjectRows.h"
#include "Screenshot.h"

#include "TestSupport.h"

namespace
{
BackendClient::ProjectSummary project (const std::string& id, const std::string& name, const std::string& role = "owner",
                                       int members = 1)
{
    BackendClient::ProjectSummary p;
    p.id = id;
    p.name = name;
    p.role = role;
    p.memberCount = members;
    return p;
}

std::vector<BackendClient::InvitationSummary> invitations (int count)
{
    std::vector<BackendClient::InvitationSummary> list ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        list[(size_t) i].projectId = "p" + std::to_string (i);
        list[(size_t) i].projectName = "Shared " + std::to_string (i);
        list[(size_t) i].invitedBy = "Dana";
    }
    return list;
}
} // namespace

TEST (ProjectListView, InvitationsTakeRowsAboveTheProjectsUpToThree)
{
    TempFolder appData;
    ProjectListView page ({}, appData.root);
    page.setSize (500, 600);

    struct Case { int count; bool shown; int listHeight; };
    for (const auto c : { Case { 1, true, 44 }, Case { 5, true, 132 }, Case { 0, false, 0 } })
    {
        page.setInvitations (invitations (c.count));
        EXPECT_EQ (page.getInvitationsList().isVisible(), c.shown) << c.count;
        if (c.shown)
        {
            EXPECT_EQ (page.getInvitationsList().getHeight(), c.listHeight) << c.count;
        }

        // Header 10 + 32 + 8; with invitations 22 + 4 + list + 12 more.
        const auto projectsTop = c.shown ? 50 + 22 + 4 + c.listHeight + 12 : 50;
        EXPECT_EQ (page.getProjectList().getY(), projectsTop) << c.count;
        EXPECT_EQ (page.getProjectList().getBottom(), 590) << c.count;
    }

    // A page narrower and lower than the fixed sizes: every piece is cut from
    // what is left of the working area (the page less 16 at the sides and 10
    // at top and bottom), so none reaches outside it, and the project list,
    // cut last, gets no height. A size worked out by subtraction would go
    // negative; the framework makes it 0, but the piece lands outside.
    page.setInvitations (invitations (2));
    for (const auto width : { 0, 3, 40 })
    {
        page.setSize (width, 100);
        const auto area = page.getLocalBounds().reduced (16, 10);
        for (auto* child : page.getChildren())
            EXPECT_TRUE (area.contains (child->getBounds())) << width << ": " << child->getBounds().toString();
        EXPECT_EQ (page.getProjectList().getHeight(), 0) << width;
    }
}

TEST (ProjectListView, RowTextsShowServerTextCleaned)
{
    EXPECT_EQ (pages::rows::roleText ("owner"), "Owner");
    EXPECT_EQ (pages::rows::roleText (""), "");
    EXPECT_EQ (pages::rows::projectDetailsText (1, "1.0 / 200.0 MB"), "1 member  |  1.0 / 200.0 MB");
    EXPECT_EQ (pages::rows::projectDetailsText (0, "x"), "0 members  |  x");

    BackendClient::InvitationSummary invitation;
    invitation.projectName = "Mix\xe2\x80\xaegnp.exe\x07";   // a right-to-left override and a bell
    invitation.invitedBy = "Dana\r\n";
    EXPECT_EQ (pages::rows::invitationText (invitation), "Mixgnp.exe (from Dana)");
}

TEST (ProjectListView, MemberListShowsUpToThreeLinesWithoutScrolling)
{
    struct Case { int count; int height; };
    for (const auto c : { Case { 0, 28 }, Case { 1, 50 }, Case { 3, 94 }, Case { 4, 94 } })
    {
        MemberListComponent list ("a\nb\nc\nd", c.count);
        EXPECT_EQ (list.getWidth(), 400);
        EXPECT_EQ (list.getHeight(), c.height) << c.count;
        EXPECT_EQ (list.getCountText(), "Members (" + juce::String (c.count) + ")");
    }
}

TEST (ProjectListView, NamesTooLongOrWithControlCharactersAreRefused)
{
    const juce::String control = "Project name cannot contain control characters.";
    struct Case { juce::String name; juce::String refusal; };
    for (const auto& c : { Case { juce::String::repeatedString ("n", 100), {} },
                           Case { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100), {} },   // 200 bytes
                           Case { juce::String::repeatedString ("n", 101), "Project name is too long (max 100 characters)." },
                           Case { "Band\tB", control },
                           Case { juce::String ("Band") + juce::String::charToString (127), control },
                           Case { juce::String::fromUTF8 ("B\xc3\xa4nd \xe2\x99\xaa"), {} } })
    {
        EXPECT_EQ (pages::ProjectCreationDialog::refusalFor (c.name), c.refusal) << c.name;
    }
}

TEST (ProjectListView, TheSelectedProjectStaysSelectedByIdAcrossANewList)
{
    TempFolder appData;
    ProjectListView page ({}, appData.root);
    page.setSize (500, 600);
    page.setProjects ({ project ("p-b", "Beta"), project ("p-c", "Gamma") });

    page.getProjectList().selectRow (1);   // Gamma
    ASSERT_EQ (page.getProjects()[1].id, "p-c");

    // A refresh brings a project that sorts first: Gamma moves down a row.
    page.setProjects ({ project ("p-c", "Gamma"), project ("p-a", "Alpha"), project ("p-b", "Beta") });
    const auto selected = page.getProjectList().getSelectedRow();
    ASSERT_GE (selected, 0);
    EXPECT_EQ (page.getProjects()[(size_t) selected].id, "p-c");

    page.setProjects ({ project ("p-a", "Alpha") });   // gone: nothing selected
    EXPECT_EQ (page.getProjectList().getSelectedRow(), -1);
}

TEST (ProjectListView, ScreenshotsShowThePageInBothThemes)
{
    TempFolder appData;
    ProjectListView page ({}, appData.root);
    page.setSize (500, 420);
    page.setStorageUsage (200.0, 12.3);
    page.setProjects ({ project ("p1", "Album Sessions", "owner", 3), project ("p2", "Film Score", "editor", 1),
                        project ("p3", "Podcast", "viewer", 2) });
    page.setInvitations (invitations (1));

    struct Theme { bool dark; const char* name; juce::uint32 background, projectRow, invitationRow; };
    for (const auto t : { Theme { false, "projects-page-light", 0xffffffff, 0xfff5f5f5, 0xffe8f5e8 },
                          Theme { true, "projects-page-dark", 0xff1e1e1e, 0xff2a2a2a, 0xff2a3a2a } })
    {
        page.setDarkMode (t.dark);
        const auto file = testsupport::saveScreenshot (page, t.name);
        ASSERT_TRUE (file.existsAsFile()) << t.name;

        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << t.name;
        ASSERT_EQ (image.getWidth(), 500);

        // The page's margin, a spot of the first project row left of its
        // text, and of the invitation row.
        const auto firstProjectY = page.getProjectList().getY() + 26;
        const auto invitationY = page.getInvitationsList().getY() + 22;
        EXPECT_EQ (image.getPixelAt (4, 4).getARGB(), t.background) << t.name;
        EXPECT_EQ (image.getPixelAt (22, firstProjectY).getARGB(), t.projectRow) << t.name;
        EXPECT_EQ (image.getPixelAt (22, invitationY).getARGB(), t.invitationRow) << t.name;

        // The title's text is drawn: some pixel of it differs from the background.
        bool titleInk = false;
        for (int x = 16; x < 100 && ! titleInk; ++x)
            for (int y = 14; y < 38 && ! titleInk; ++y)
                titleInk = image.getPixelAt (x, y).getARGB() != t.background;
        EXPECT_TRUE (titleInk) << t.name;
    }
}
