// The structure commands wired into a real Files page: the rows' commands
// reach them, and the page schedule's shared poll reloads a changed QuickShare
// folder with its open state kept.

#include "FakeRowOwner.h"
#include "FileManagerView.h"
#include "MessagePump.h"
#include "PageCommands.h"
#include "ScopeRootTexts.h"
#include "StandinClient.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <BlockBlobClient.h>

#include <gtest/gtest.h>

namespace pagestructuretests
{
using namespace filemanager;
using testsupport::pumpUntil;

namespace
{
// Linear search of the direct children by name, giving nullptr when none matches. The static_cast
// relies on every child row being a FileTreeItem.
FileTreeItem* childNamed (juce::TreeViewItem* parent, const std::string& name)
{
    for (int i = 0; i < parent->getNumSubItems(); ++i)
        if (auto* row = static_cast<FileTreeItem*> (parent->getSubItem (i)); row->name.toStdString() == name)
            return row;
    return nullptr;
}
} // namespace

class StructuredPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        token = standins.issueToken ("google", R"({"email":"seed.user@example.test"})");
        ASSERT_FALSE (token.empty());
    }

    // The page captures this in its clock and clipboard lambdas, and clipboard is declared after
    // page, so it would be destroyed first. Ending the page here means it goes while every member
    // it uses still exists.
    void TearDown() override
    {
        page.reset();
    }

    void upload (const std::string& path, const std::string& scope)
    {
        const auto grant = standins.grant ("google", token, scope, "write", path);
        auto blob = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (blob.ok()) << path;
        ASSERT_TRUE (blob.get().uploadEmpty().ok()) << path;
    }

    // The page reads time from clockMs, so a test moves it forward to cross poll thresholds
    // instead of waiting. The page's services own the scripted dialogs, and dialogs only borrows
    // them to inspect what was asked.
    FileManagerView& signedInPage()
    {
        auto environment = pageEnvironmentIn (appData.root);
        environment.clock = [this] { return clockMs.load(); };
        environment.tempRoot = temp.root;
        environment.clipboard = [this] (const juce::String& text) { clipboard.push_back (text); };
        auto scripted = std::make_shared<ScriptedDialogs>();
        dialogs = scripted.get();
        page = std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl(), scripted), environment);
        page->setOAuthCredentials ("google", token, "u1", "seed.user@example.test");
        return *page;
    }

    // The shared root counts as listed once its first child is no longer the "loading" placeholder
    // row.
    bool sharedSettled()
    {
        auto* root = page->getRows().sharedRootItem;
        return root->getNumSubItems() > 0
            && static_cast<FileTreeItem*> (root->getSubItem (0))->name != ScopeRootTexts::forScope (ScopeKind::shared).loading;
    }

    StandinClient standins;
    std::string token;
    testsupport::TempFolder temp, appData;
    std::atomic<juce::int64> clockMs { juce::Time::currentTimeMillis() };
    std::unique_ptr<FileManagerView> page;
    ScriptedDialogs* dialogs = nullptr;
    std::vector<juce::String> clipboard;
};

// A move whose destination is its own scope must end in a "Cannot Move" dialog. A read QuickShare
// on the shared root opens the QuickShare dialog, and the status does not report the command as
// unavailable.
TEST_F (StructuredPage, RowCommandsReachTheStructureCommands)
{
    auto& view = signedInPage();

    RowCommand command;
    command.id = RowCommandId::moveItem;
    command.blobPath = "a.wav";
    command.name = "a.wav";
    command.destinationScope = command.scope = ScopeKey::personal();
    view.runRowCommand (command);
    ASSERT_EQ (dialogs->asked.size(), 1u);
    EXPECT_EQ (dialogs->asked[0].title, "Cannot Move");

    command.id = RowCommandId::quickShareRead;
    command.blobPath = {};
    command.name = "QuickShare";
    command.isScopeRoot = true;
    view.runRowCommand (command);
    ASSERT_EQ (dialogs->asked.size(), 2u);
    EXPECT_EQ (dialogs->asked[1].title, "QuickShare");
    EXPECT_FALSE (view.getStatusText().contains ("not available"));
}

// Two folders are seeded, then the first links refresh is driven 3 s after the shared listing went
// quiet. The test shows that no reload happens without a live link, and that a link on A makes the
// next tick reload A while the root, A and B keep the open states set by hand.
TEST_F (StructuredPage, SharedPollReloadsAChangedFolderKeepingItsOpenState)
{
    upload ("A/x.wav", "shared");
    upload ("B/y.wav", "shared");
    auto& view = signedInPage();
    ASSERT_TRUE (pumpUntil ([&] { return sharedSettled(); }));

    auto& poll = view.getCommands().poll();
    ASSERT_GT (poll.getQuietSince(), 0);

    // The first refresh of the links, 3 s after the shared listing.
    clockMs = poll.getQuietSince() + 3000;
    view.timerCallback();
    EXPECT_TRUE (poll.isFirstRefreshDone());

    auto* root = view.getRows().sharedRootItem;
    auto* folderA = childNamed (root, "A");
    ASSERT_NE (folderA, nullptr);
    ASSERT_NE (childNamed (root, "B"), nullptr);
    folderA->setOpen (false);
    childNamed (root, "B")->setOpen (true);
    root->setOpen (false);

    // Nothing polls without a live link.
    upload ("A/z.wav", "shared");
    clockMs = poll.getQuietSince() + 20000;
    view.timerCallback();
    // A reload wrongly started by the tick is given time to land before the child count is
    // checked.
    testsupport::pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (childNamed (root, "A")->getNumSubItems(), 1);

    BackendClient::QuickShareSummary link;
    link.folderPath = "A";
    link.token = "t";
    view.getCommands().links().replaceAll ({ link });
    const auto before = poll.getQuietSince();
    view.timerCallback();
    // quietSince moves once the poll has answered, which marks the end of this poll.
    ASSERT_TRUE (pumpUntil ([&] { return poll.getQuietSince() != before; }));
    ASSERT_TRUE (pumpUntil ([&] { auto* a = childNamed (root, "A"); return a != nullptr && a->getNumSubItems() == 2; }));

    EXPECT_FALSE (root->isOpen());
    EXPECT_FALSE (childNamed (root, "A")->isOpen());
    EXPECT_TRUE (childNamed (root, "B")->isOpen());
}

TEST_F (StructuredPage, ASlowPollIsNotStartedAgainUntilItHasAnswered)
{
    upload ("A/x.wav", "shared");
    auto client = BackendClient::forTesting (StandinClient::backendUrl());
    bool shared = false;
    // Both callbacks set shared, so the wait below ends on an error too, while ADD_FAILURE still
    // fails the test.
    client->createQuickShare ("google", token, "A", "read", [&] (const auto&) { shared = true; },
                              [&] (const BackendClient::ErrorResponse& e) { ADD_FAILURE() << e.message; shared = true; });
    ASSERT_TRUE (pumpUntil ([&] { return shared; }));

    auto& view = signedInPage();
    ASSERT_TRUE (pumpUntil ([&] { return sharedSettled(); }));
    auto& poll = view.getCommands().poll();
    const auto listRequests = [&] { return standins.requestsTo ("/api/quickshare/list").size(); };

    // The first refresh finds the live link.
    clockMs = poll.getQuietSince() + 3000;
    view.timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return view.getCommands().links().getNumActive() == 1; }));
    ASSERT_EQ (listRequests(), 1);

    // The poll's link list hangs for a while; ticks long past 15 s meanwhile ask nothing more.
    standins.addFault (R"({"path":"/api/quickshare/list","delayMs":1500})");
    clockMs = poll.getQuietSince() + 15000;
    view.timerCallback();
    ASSERT_TRUE (poll.isPolling());
    ASSERT_TRUE (pumpUntil ([&] { return listRequests() == 2; }));
    // The clock is now well past 15 s from quietSince, yet isPolling blocks every new start, so
    // the request count stays at 2.
    for (int i = 1; i <= 5; ++i)
    {
        clockMs += 15000;
        view.timerCallback();
    }

    // Once both answers came, the next poll waits 15 s from the later one.
    ASSERT_TRUE (pumpUntil ([&] { return ! poll.isPolling(); }));
    EXPECT_EQ (listRequests(), 2);
    clockMs = poll.getQuietSince() + 14999;
    view.timerCallback();
    EXPECT_FALSE (poll.isPolling());
    clockMs += 1;
    view.timerCallback();
    EXPECT_TRUE (poll.isPolling());
    ASSERT_TRUE (pumpUntil ([&] { return listRequests() == 3 && ! poll.isPolling(); }));
}
} // namespace pagestructuretests
