// Uploads through a real Files page against the storage emulator and the
// stand-in backend: the drop's target row, the conflict question answered
// through the page's dialog service, the other pages' refresh, the row menu's
// upload chooser, closing the page mid-upload or mid-listing, and a
// signed-out page.

#include "FileManagerView.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "ScopeRootTexts.h"
#include "StandinClient.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <BlockBlobClient.h>
#include <DetachedUsageReports.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace filemanager;
using testsupport::pumpUntil;

namespace
{
/** Answers questions with the queued answers, later on the message thread as
    a modal dialog would; records every question and message; the chooser
    returns chosenFiles. */
class AnsweringDialogs final : public ui::DialogService
{
public:
    struct Shown
    {
        Icon icon;
        juce::String title, message;
        juce::StringArray buttons;
    };

    std::vector<Shown> shown;
    std::vector<int> answers;
    juce::Array<juce::File> chosenFiles;

    ~AnsweringDialogs() override { alive->store (false); }

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        shown.push_back ({ icon, title, message, {} });
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        Shown entry { icon, title, message, {} };
        for (const auto& button : buttons)
            entry.buttons.add (button.text);
        shown.push_back (entry);

        int answer = 0;
        if (! answers.empty())
        {
            answer = buttons[(size_t) answers.front()].result;
            answers.erase (answers.begin());
        }
        later ([onResult, answer] { onResult (answer); });
    }

    void chooseFilesToOpen (const juce::String&, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)> onChosen) override
    {
        later ([onChosen, files = chosenFiles] { onChosen (files); });
    }

    void chooseFileToSave (const juce::String&, const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        later ([onChosen] { onChosen ({}); });
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)>) override
    {
        ADD_FAILURE() << "no form is expected here: " << form.title;
        return 0;
    }

    void closeForm (FormId) override {}
    void openUrl (const juce::String& url) override { ADD_FAILURE() << "no link is expected here: " << url; }
    void closeAll() override {}

private:
    void later (std::function<void()> answer)
    {
        juce::MessageManager::callAsync ([flag = alive, answer] { if (flag->load()) answer(); });
    }

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};

FileTreeItem* childNamed (juce::TreeViewItem* parent, const juce::String& name)
{
    for (int i = 0; parent != nullptr && i < parent->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<FileTreeItem*> (parent->getSubItem (i)); row != nullptr && row->name == name)
            return row;
    return nullptr;
}

/** True once the root shows something other than its loading placeholder. */
bool settled (FileTreeItem* root)
{
    return root->getNumSubItems() > 0
           && static_cast<FileTreeItem*> (root->getSubItem (0))->name != ScopeRootTexts::forScope ("personal").loading;
}

class PageUpload : public ::testing::Test
{
protected:
    struct OpenPage
    {
        std::unique_ptr<FileManagerView> view;
        AnsweringDialogs* dialogs = nullptr;
    };

    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        token = standins.issueToken ("google", R"({"email":"drop.user@example.test"})");
        ASSERT_FALSE (token.empty());
        ASSERT_TRUE (local.root.createDirectory());
    }

    void TearDown() override
    {
        pages.clear();
        EXPECT_TRUE (pumpUntil ([] { return detachedusage::pendingCount() == 0; }, std::chrono::seconds (60)));
    }

    void seed (const std::string& path)
    {
        const auto grant = standins.grant ("google", token, "personal", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        const auto file = local.root.getChildFile ("seed.bin");
        ASSERT_TRUE (file.replaceWithText ("seed"));
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    juce::File localFile (const juce::String& name, std::int64_t bytes = 100)
    {
        auto file = local.root.getChildFile (name);
        juce::MemoryBlock data ((size_t) bytes, true);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return file;
    }

    OpenPage& openPage (bool signIn = true)
    {
        PageEnvironment environment;
        environment.tempRoot = temp.root;
        environment.appDataRoot = appData.root;
        environment.mousePosition = [this] { return mouse; };
        auto dialogs = std::make_shared<AnsweringDialogs>();
        auto* dialogsSeen = dialogs.get();
        pages.push_back ({ std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl(), dialogs),
                                                              environment),
                           dialogsSeen });
        auto& page = pages.back();
        if (signIn)
        {
            page.view->setOAuthCredentials ("google", token, "u1", "drop.user@example.test");
            EXPECT_TRUE (pumpUntil ([&] { return settled (personalRoot (*page.view)); }));
        }
        return page;
    }

    static FileTreeItem* personalRoot (FileManagerView& page) { return page.getRows().personalRootItem; }

    /** Puts the mouse over the row that find gives, in screen coordinates,
        once the tree has laid it out; returns that row. Looked up afresh each
        time: a listing may rebuild the rows meanwhile. */
    /** The middle of the row's own line (its position spans its open children too). */
    static juce::Point<int> middleOf (FileTreeItem* row)
    {
        const auto position = row->getItemPosition (true);
        return { position.getX() + 10, position.getY() + row->getItemHeight() / 2 };
    }

    static FileTreeItem* rowLaidOut (FileManagerView& page, const std::function<FileTreeItem*()>& find)
    {
        FileTreeItem* row = nullptr;
        pumpUntil ([&]
        {
            row = find();
            return row != nullptr && page.getTree().getItemAt (middleOf (row).y) == row;
        });
        return row;
    }

    FileTreeItem* pointAt (FileManagerView& page, const std::function<FileTreeItem*()>& find)
    {
        auto* row = rowLaidOut (page, find);
        EXPECT_NE (row, nullptr);
        if (row != nullptr)
            mouse = page.getTree().localPointToGlobal (middleOf (row));
        return row;
    }

    /** Puts the mouse below the last row. */
    void pointBelowRows (FileManagerView& page)
    {
        mouse = page.getTree().localPointToGlobal (juce::Point<int> (10, page.getTree().getHeight() - 2));
    }

    static bool hasMessageTitled (const AnsweringDialogs& dialogs, const juce::String& title)
    {
        for (const auto& shown : dialogs.shown)
            if (shown.title == title)
                return true;
        return false;
    }

    StandinClient standins;
    std::string token;
    testsupport::TempFolder temp, appData, local;
    juce::Point<int> mouse;
    std::vector<OpenPage> pages;
};
} // namespace

TEST_F (PageUpload, FilesDroppedOnAFolderRowLandInThatFolderAndTheTreeShowsThem)
{
    seed ("Beats/old.wav");
    auto& page = *openPage().view;
    auto* beats = pointAt (page, [&] { return childNamed (personalRoot (page), "Beats"); });
    ASSERT_NE (beats, nullptr);

    page.updateDropHighlight();
    EXPECT_EQ (page.getDropHighlightItem(), beats) << "the highlight follows the drag";

    page.filesDropped ({ localFile ("kick.wav").getFullPathName(), localFile (juce::String::fromUTF8 ("snare \xc3\xa9.wav")).getFullPathName() }, 0, 0);
    EXPECT_EQ (page.getDropHighlightItem(), nullptr) << "a drop clears the highlight";

    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* folder = childNamed (personalRoot (page), "Beats");
        return childNamed (folder, "kick.wav") != nullptr && childNamed (folder, juce::String::fromUTF8 ("snare \xc3\xa9.wav")) != nullptr;
    }, std::chrono::seconds (30)));
    EXPECT_EQ (childNamed (personalRoot (page), "kick.wav"), nullptr) << "nothing lands in the root";
}

TEST_F (PageUpload, ADropOnAFileRowOrBelowTheRowsGoesToTheScopeRoot)
{
    seed ("Beats/old.wav");
    auto& page = *openPage().view;
    auto* beats = rowLaidOut (page, [&] { return childNamed (personalRoot (page), "Beats"); });
    ASSERT_NE (beats, nullptr);
    beats->setOpen (true);

    ASSERT_NE (pointAt (page, [&] { return childNamed (childNamed (personalRoot (page), "Beats"), "old.wav"); }), nullptr);
    page.updateDropHighlight();
    EXPECT_EQ (page.getDropHighlightItem(), nullptr) << "a file row takes no highlight";
    page.filesDropped ({ localFile ("onfile.wav").getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (page), "onfile.wav") != nullptr; }, std::chrono::seconds (30)));

    pointBelowRows (page);
    page.filesDropped ({ localFile ("below.wav").getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (page), "below.wav") != nullptr; }, std::chrono::seconds (30)));
    EXPECT_EQ (childNamed (childNamed (personalRoot (page), "Beats"), "onfile.wav"), nullptr);
}

TEST_F (PageUpload, AConflictAnsweredKeepBothThroughThePagesDialogsGivesANumberedName)
{
    seed ("song.wav");
    auto& opened = openPage();
    auto& page = *opened.view;
    opened.dialogs->answers = { 2 };   // "Cancel", "Replace", "Keep Both"

    ASSERT_NE (pointAt (page, [&] { return childNamed (personalRoot (page), "song.wav"); }), nullptr);
    page.filesDropped ({ localFile ("song.wav").getFullPathName() }, 0, 0);

    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (page), "song (1).wav") != nullptr; }, std::chrono::seconds (30)));
    ASSERT_FALSE (opened.dialogs->shown.empty());
    EXPECT_EQ (opened.dialogs->shown.front().buttons, juce::StringArray ({ "Cancel", "Replace", "Keep Both" }));
    EXPECT_EQ (opened.dialogs->shown.front().icon, ui::DialogService::Icon::warning);
    EXPECT_TRUE (pumpUntil ([&] { return hasMessageTitled (*opened.dialogs, "Upload Successful"); }));
}

TEST_F (PageUpload, AnUploadRefreshesTheOtherOpenPage)
{
    auto& sender = *openPage().view;
    auto& other = *openPage().view;

    pointBelowRows (sender);
    sender.filesDropped ({ localFile ("shared news.wav").getFullPathName() }, 0, 0);

    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (other), "shared news.wav") != nullptr; }, std::chrono::seconds (30)));
}

TEST_F (PageUpload, TheRowMenusUploadSendsTheChosenFilesToTheFolder)
{
    seed ("Loops/a.wav");
    auto& opened = openPage();
    auto& page = *opened.view;
    opened.dialogs->chosenFiles = { localFile ("chosen.wav"), local.root.getChildFile ("missing.wav") };

    RowCommand command;
    command.id = RowCommandId::uploadFiles;
    command.blobPath = "Loops";
    command.isFolder = true;
    command.scope = "personal";
    page.runRowCommand (command);

    ASSERT_TRUE (pumpUntil ([&] { return childNamed (childNamed (personalRoot (page), "Loops"), "chosen.wav") != nullptr; },
                            std::chrono::seconds (30)));
    EXPECT_TRUE (pumpUntil ([&] { return hasMessageTitled (*opened.dialogs, "Upload Successful"); }));
    EXPECT_EQ (page.getStatusText().indexOf ("not available"), -1);
}

TEST_F (PageUpload, ClosingThePageMidUploadReturnsAtOnceAndTheUsageStillArrives)
{
    using Clock = std::chrono::steady_clock;
    auto& page = *openPage().view;

    pointBelowRows (page);
    page.filesDropped ({ localFile ("large.bin", 64 * 1048576).getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return page.isProgressShown() && page.getProgressValue() > 0.0; }, std::chrono::seconds (30)));

    const auto start = Clock::now();
    pages.clear();
    EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (250));

    ASSERT_TRUE (pumpUntil ([&] { return ! standins.requestsTo ("/api/storage/update-usage").isEmpty(); }, std::chrono::seconds (60)));
    const auto reports = standins.requestsTo ("/api/storage/update-usage");
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ ((double) juce::JSON::parse (reports[0]["body"].toString())["deltaMB"], 64.0);
}

TEST_F (PageUpload, ClosingThePageDuringAStalledListingReturnsAtOnceAndTheListingHangsUp)
{
    using backendtests::LoopbackHttpServer;
    using Clock = std::chrono::steady_clock;

    // Every grant the page asks for names a container whose listing never ends.
    LoopbackHttpServer stalling ([] (const LoopbackHttpServer::Request&)
    {
        return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::trickleBody, 200, {} };
    });
    const auto expires = (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)).toISO8601 (true);
    standins.addFault (R"({"path":"/api/storage/sas","count":20,"status":200,"body":{"sasUrl":")"
                       + stalling.getBaseUrl() + R"(/box?sv=2021-08-06&sig=c2ln","prefix":"u1/","containerName":"box","expiresAt":")"
                       + expires.toStdString() + R"(","permissions":"read"}})");

    auto& page = *openPage (false).view;
    page.setOAuthCredentials ("google", token, "u1", "drop.user@example.test");
    ASSERT_TRUE (pumpUntil ([&] { return stalling.getOpenCount() > 0; }));

    const auto start = Clock::now();
    pages.clear();
    EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (250));

    // No thread waits out the stall (which never ends), and none is killed:
    // the listing stops inside its request and ends. The hang-up takes
    // milliseconds; the bound is room for a loaded machine.
    EXPECT_TRUE (pumpUntil ([&] { return stalling.getOpenCount() == 0; }, std::chrono::seconds (10)));
}

TEST_F (PageUpload, ASignedOutPageTakesNoDrop)
{
    auto& opened = openPage (false);
    auto& page = *opened.view;
    const auto file = localFile ("ignored.wav").getFullPathName();

    EXPECT_FALSE (page.isInterestedInFileDrag ({ file }));
    page.filesDropped ({ file }, 0, 0);
    testsupport::pumpFor (std::chrono::milliseconds (500));

    EXPECT_TRUE (standins.requestsTo ("/api/storage/sas").isEmpty());
    EXPECT_TRUE (opened.dialogs->shown.empty());
    EXPECT_FALSE (page.isProgressShown());
    EXPECT_EQ (page.getStatusText().indexOf ("Upload"), -1);
}

TEST_F (PageUpload, ASignedInPageWantsOnlyANonEmptyDrag)
{
    auto& page = *openPage().view;
    EXPECT_TRUE (page.isInterestedInFileDrag ({ localFile ("x.wav").getFullPathName() }));
    EXPECT_FALSE (page.isInterestedInFileDrag ({}));
}
