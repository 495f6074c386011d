#include "FileManagerView.h"
#include "ProjectListView.h"
#include "TestPageServices.h"

#include "LogReader.h"
#include "TestSupport.h"

#include <algorithm>

//==============================================================================
TEST (FileManagerView, StorageQuotaReachesItsCallbackLimitFirst)
{
    TempFolder temp;
    FileManagerView page (testPageServices(), pageEnvironmentIn (temp.root));
    EXPECT_EQ (page.getLimitMB(), 200.0);
    EXPECT_EQ (page.getUsedMB(), 0.0);

    page.setStorageQuota (5120.0, 12.5);   // no callback yet: nothing to call

    std::vector<std::pair<double, double>> calls;
    page.onStorageQuotaChanged = [&] (double first, double second) { calls.emplace_back (first, second); };
    page.setStorageQuota (51200.0, 300.0);

    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], std::make_pair (51200.0, 300.0));
    EXPECT_EQ (page.getLimitMB(), 51200.0);
    EXPECT_EQ (page.getUsedMB(), 300.0);
}

TEST (FileManagerView, SignedInTextDependsOnTheTokenAndTheAddress)
{
    TempFolder temp;
    FileManagerView page (testPageServices(), pageEnvironmentIn (temp.root));
    EXPECT_EQ (page.getStatusText(), "File Manager");

    struct Case { const char* token; const char* email; const char* expected; };
    for (const auto c : { Case { "", "a@b.example", "Not signed in" },
                          Case { "t0k", "", "Signed in: Unknown" },
                          Case { "t0k", "a@b.example", "Signed in: a@b.example" } })
    {
        page.setOAuthCredentials ("google", c.token, "u1", c.email);
        page.updateSignedInStatus();
        EXPECT_EQ (page.getStatusText(), c.expected);
    }
}

TEST (FileManagerView, LogoutButtonSignsOutDeletesTheLoginStateAndCallsBack)
{
    TempFolder temp;
    const auto loginState = temp.root.getChildFile ("login_state.txt");
    ASSERT_TRUE (temp.root.createDirectory());
    ASSERT_TRUE (loginState.replaceWithText ("logged_in:1700000000000"));

    FileManagerView page (testPageServices(), pageEnvironmentIn (temp.root));
    page.setOAuthCredentials ("github", "t0k", "u1", "a@b.example");

    bool signedOutBeforeCallback = false;
    int calls = 0;
    page.onLogout = [&]
    {
        ++calls;
        signedOutBeforeCallback = page.getSignedInText() == "Not signed in" && ! loginState.exists();
    };

    auto* logout = findButton (page, "Logout");
    ASSERT_NE (logout, nullptr);
    logout->onClick();

    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (signedOutBeforeCallback);

    logout->onClick();   // no file left to delete: still calls back
    EXPECT_EQ (calls, 2);
}

TEST (FileManagerView, WorksWithTheServicesItIsHanded)
{
    TempFolder temp;
    const auto services = testPageServices();
    FileManagerView page (services, pageEnvironmentIn (temp.root));

    EXPECT_EQ (page.getSasTokenManager(), services.grants) << "the drag-out reads grants from the editor's cache";
    EXPECT_EQ (&page.getDialogs(), services.dialogs.get());
}

TEST (FileManagerView, ReloadsWhileSignedOutSayNotAuthenticatedOnce)
{
    TempFolder temp;
    FileManagerView page (testPageServices(), pageEnvironmentIn (temp.root));

    for (const auto* scope : { "personal", "shared", "both" })
    {
        page.setStatusText ("before");
        const testsupport::LogReader log;
        page.populateFileTreeFromAzure (scope);
        EXPECT_EQ (page.getStatusText(), "Not authenticated") << scope;
        EXPECT_EQ (log.count ("OAuth credentials not set, cannot fetch files"), 1) << scope;
    }

    page.setStatusText ("before");
    page.reload (ScopeSet::of (ScopeKey::shared()));
    EXPECT_EQ (page.getStatusText(), "Not authenticated");
}

TEST (FileManagerView, PagesJoinAndLeaveTheProcessRegistry)
{
    TempFolder temp;
    const auto isLive = [] (FileManagerView* page)
    {
        const auto& live = FileManagerView::liveInstances;
        return std::count (live.begin(), live.end(), page);
    };

    auto first = std::make_unique<FileManagerView> (testPageServices(), pageEnvironmentIn (temp.root));
    auto second = std::make_unique<FileManagerView> (testPageServices(), pageEnvironmentIn (temp.root));
    auto* firstPage = first.get();
    EXPECT_EQ (isLive (firstPage), 1);
    EXPECT_EQ (isLive (second.get()), 1);

    first.reset();
    EXPECT_EQ (isLive (firstPage), 0);
    EXPECT_EQ (isLive (second.get()), 1);
}

//==============================================================================
TEST (ProjectListView, StorageUsageTakesTheTotalFirst)
{
    TempFolder appData;
    ProjectListView page ({}, appData.root);
    page.setStorageUsage (200.0, 12.3);
    EXPECT_EQ (page.getStorageText(), "Storage: 12.3 / 200.0 MB");
}

TEST (ProjectListView, StorageFiguresInMegabytesAndGigabytes)
{
    struct Case { double used, total; const char* expected; };
    for (const auto c : { Case { 12.34, 200.0, "12.3 / 200.0 MB" },
                          Case { 512.0, 2048.0, "512.0 MB / 2 GB" },
                          Case { 1536.0, 2048.0, "1.5 / 2 GB" },
                          Case { 0.0, 1536.0, "0.0 MB / 2 GB" },
                          Case { 0.0, 2560.0, "0.0 MB / 3 GB" },
                          Case { 0.0, 1535.0, "0.0 MB / 1 GB" },
                          Case { 0.0, 0.0, "0.0 / 0.0 MB" } })
        EXPECT_EQ (ProjectListView::formatStorageUsage (c.used, c.total), c.expected) << c.used << " of " << c.total;
}

TEST (ProjectListView, ProjectsAreSortedByCodePointAndTheEmptyNoticeFollowsTheList)
{
    TempFolder appData;
    ProjectListView page ({}, appData.root);
    EXPECT_TRUE (page.isShowingEmptyNotice());

    std::vector<BackendClient::ProjectSummary> projects (3);
    projects[0].name = "b";
    projects[1].name = "B";
    projects[2].name = "a";
    page.setProjects (projects);

    ASSERT_EQ (page.getProjects().size(), 3u);
    EXPECT_EQ (page.getProjects()[0].name, "B");
    EXPECT_EQ (page.getProjects()[1].name, "a");
    EXPECT_EQ (page.getProjects()[2].name, "b");
    EXPECT_FALSE (page.isShowingEmptyNotice());

    page.setProjects (page.getProjects());   // its own list: kept, not lost
    EXPECT_EQ (page.getProjects().size(), 3u);

    page.setProjects ({});
    EXPECT_TRUE (page.isShowingEmptyNotice());
}
