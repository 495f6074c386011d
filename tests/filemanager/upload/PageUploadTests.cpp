// Uploads through a real Files page against the storage emulator and the
// stand-in backend: the drop's target row, the conflict question answered
// through the page's dialog service, the other pages' refresh, the row menu's
// upload chooser, closing the page mid-upload or mid-listing, and a
// signed-out page.

#include "PageUploadFixture.h"

namespace pageuploadtests
{
using namespace uploadtests;
using namespace filemanager;

TEST_F (PageUpload, FilesDroppedOnAFolderRowLandInThatFolderAndTheTreeShowsThem)
{
    seed ("Beats/old.wav");
    auto& page = *openPage().view;
    auto* beats = pointAt (page, [&] { return childNamed (personalRoot (page), "Beats"); });
    ASSERT_NE (beats, nullptr);

    // The pointer position set by pointAt is what updateDropHighlight reads, so the highlight
    // lands on the Beats folder row.
    page.updateDropHighlight();
    EXPECT_EQ (page.getDropHighlightItem(), beats) << "the highlight follows the drag";

    // The second name carries escaped UTF-8 bytes, so the check covers a name beyond plain ASCII.
    // The 0, 0 coordinates do not pick the target: the files still land in Beats, the row under
    // the pointer.
    page.filesDropped ({ localFile ("kick.wav").getFullPathName(), localFile (juce::String::fromUTF8 ("snare \xc3\xa9.wav")).getFullPathName() }, 0, 0);
    EXPECT_EQ (page.getDropHighlightItem(), nullptr) << "a drop clears the highlight";

    // The tree is looked up afresh on each poll, with up to 30 s for the upload and the listing
    // that follows it.
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* folder = childNamed (personalRoot (page), "Beats");
        return childNamed (folder, "kick.wav") != nullptr && childNamed (folder, juce::String::fromUTF8 ("snare \xc3\xa9.wav")) != nullptr;
    }, std::chrono::seconds (30)));
    // If the pointed row were ignored, the files would show up in the scope root instead of in
    // Beats.
    EXPECT_EQ (childNamed (personalRoot (page), "kick.wav"), nullptr) << "nothing lands in the root";
}

TEST_F (PageUpload, ADropOnAFileRowOrBelowTheRowsGoesToTheScopeRoot)
{
    seed ("Beats/old.wav");
    auto& page = *openPage().view;
    // The Beats row is opened so that its file row, old.wav, is laid out and can be pointed at.
    auto* beats = rowLaidOut (page, [&] { return childNamed (personalRoot (page), "Beats"); });
    ASSERT_NE (beats, nullptr);
    beats->setOpen (true);

    ASSERT_NE (pointAt (page, [&] { return childNamed (childNamed (personalRoot (page), "Beats"), "old.wav"); }), nullptr);
    page.updateDropHighlight();
    EXPECT_EQ (page.getDropHighlightItem(), nullptr) << "a file row takes no highlight";
    // The drop goes to the scope root even though the file row sits inside Beats; the check
    // further down confirms Beats gains nothing.
    page.filesDropped ({ localFile ("onfile.wav").getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (page), "onfile.wav") != nullptr; }, std::chrono::seconds (30)));

    // Pointing below the last row leaves no row under the pointer, which is the second case that
    // falls back to the root.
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
    // Answer index 2 picks the third button, so the page's dialog service resolves the conflict
    // without a person.
    opened.dialogs->answers = { 2 };   // "Cancel", "Replace", "Keep Both"

    ASSERT_NE (pointAt (page, [&] { return childNamed (personalRoot (page), "song.wav"); }), nullptr);
    page.filesDropped ({ localFile ("song.wav").getFullPathName() }, 0, 0);

    // Only song.wav existed, so "song (1).wav" is the first free numbered name.
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (page), "song (1).wav") != nullptr; }, std::chrono::seconds (30)));
    // The question is recorded by the page's own dialog service, which shows the pipeline asked
    // through the page and not around it.
    ASSERT_FALSE (opened.dialogs->shown.empty());
    EXPECT_EQ (opened.dialogs->shown.front().buttons, juce::StringArray ({ "Cancel", "Replace", "Keep Both" }));
    EXPECT_EQ (opened.dialogs->shown.front().icon, ui::DialogService::Icon::warning);
    EXPECT_TRUE (pumpUntil ([&] { return hasMessageTitled (*opened.dialogs, "Upload Successful"); }));
}

TEST_F (PageUpload, AnUploadRefreshesTheOtherOpenPage)
{
    auto& sender = *openPage().view;
    // Both pages come from the same fixture, so they share the storage emulator and the backend.
    auto& other = *openPage().view;

    pointBelowRows (sender);
    sender.filesDropped ({ localFile ("shared news.wav").getFullPathName() }, 0, 0);

    // Nothing is done on the other page itself; the new file can only reach its tree through the
    // refresh the sender's upload sends out.
    ASSERT_TRUE (pumpUntil ([&] { return childNamed (personalRoot (other), "shared news.wav") != nullptr; }, std::chrono::seconds (30)));
}

TEST_F (PageUpload, TheRowMenusUploadSendsTheChosenFilesToTheFolder)
{
    seed ("Loops/a.wav");
    auto& opened = openPage();
    auto& page = *opened.view;
    // The second chosen file does not exist locally.
    opened.dialogs->chosenFiles = { localFile ("chosen.wav"), local.root.getChildFile ("missing.wav") };

    // The command targets the Loops folder of the personal scope, as a folder row's upload item
    // would.
    RowCommand command;
    command.id = RowCommandId::uploadFiles;
    command.blobPath = "Loops";
    command.isFolder = true;
    command.scope = ScopeKey::personal();
    page.runRowCommand (command);

    ASSERT_TRUE (pumpUntil ([&] { return childNamed (childNamed (personalRoot (page), "Loops"), "chosen.wav") != nullptr; },
                            std::chrono::seconds (30)));
    EXPECT_TRUE (pumpUntil ([&] { return hasMessageTitled (*opened.dialogs, "Upload Successful"); }));
    // The status text is checked for "not available" to see whether the missing file showed up
    // there.
    EXPECT_EQ (page.getStatusText().indexOf ("not available"), -1);
}

TEST_F (PageUpload, ClosingThePageMidUploadReturnsAtOnceAndTheUsageStillArrives)
{
    using Clock = std::chrono::steady_clock;
    auto& page = *openPage().view;

    pointBelowRows (page);
    // A 64 MiB file keeps the upload running long enough for the page to be closed while progress
    // is above zero.
    page.filesDropped ({ localFile ("large.bin", 64 * 1048576).getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return page.isProgressShown() && page.getProgressValue() > 0.0; }, std::chrono::seconds (30)));

    const auto start = Clock::now();
    // Clearing pages destroys the open page while its upload is still in flight; the 250 ms bound
    // checks that this does not wait for the upload.
    pages.clear();
    EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (250));

    // The usage report still arrives after the page is gone, so it has to come from work that
    // outlives the page.
    ASSERT_TRUE (pumpUntil ([&] { return ! standins.requestsTo ("/api/storage/update-usage").isEmpty(); }, std::chrono::seconds (60)));
    const auto reports = standins.requestsTo ("/api/storage/update-usage");
    ASSERT_EQ (reports.size(), 1);
    // 64 × 1048576 bytes is reported as exactly 64.0 MB, once.
    EXPECT_EQ ((double) juce::JSON::parse (reports[0]["body"].toString())["deltaMB"], 64.0);
}

TEST_F (PageUpload, ClosingThePageDuringAStalledListingReturnsAtOnceAndTheListingHangsUp)
{
    using backendtests::LoopbackHttpServer;
    using Clock = std::chrono::steady_clock;

    // Every grant the page asks for names a container whose listing never ends.
    LoopbackHttpServer stalling ([] (const LoopbackHttpServer::Request&)
    {
        // Each reply starts with status 200 and then trickles its body without end, so a listing
        // against it never completes.
        return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::trickleBody, 200, {} };
    });
    // The expiry is one hour ahead, so the grant counts as current when the page uses it.
    const auto expires = (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)).toISO8601 (true);
    // For up to 20 grant requests, the backend answers with a grant whose URL points at the
    // stalling server.
    standins.addFault (R"({"path":"/api/storage/sas","count":20,"status":200,"body":{"sasUrl":")"
                       + stalling.getBaseUrl() + R"(/box?sv=2021-08-06&sig=c2ln","prefix":"u1/","containerName":"box","expiresAt":")"
                       + expires.toStdString() + R"(","permissions":"read"}})");

    // The page opens signed out; signing it in on the next line is what starts the listing.
    auto& page = *openPage (false).view;
    page.setOAuthCredentials ("google", token, "u1", "drop.user@example.test");
    // Waiting for an open connection makes sure the listing is stuck inside its request before the
    // page is closed.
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
    // Half a second of pumping gives any asynchronous reaction to the drop time to show up before
    // the checks.
    testsupport::pumpFor (std::chrono::milliseconds (500));

    EXPECT_TRUE (standins.requestsTo ("/api/storage/sas").isEmpty());
    EXPECT_TRUE (opened.dialogs->shown.empty());
    EXPECT_FALSE (page.isProgressShown());
    EXPECT_EQ (page.getStatusText().indexOf ("Upload"), -1);
}

TEST_F (PageUpload, APageOfASessionTakesDropsOnlyWhileItWorksForTheSessionsSignedInUser)
{
    backend::UserRef sessionUser;
    // sessionUser starts empty, so the page's session has no signed-in user at first.
    auto& page = *openPage (true, [&] { return sessionUser; }).view;
    const auto file = localFile ("held.wav").getFullPathName();

    const auto refused = [&] (const char* what)
    {
        EXPECT_FALSE (page.isInterestedInFileDrag ({ file })) << what;
        page.filesDropped ({ file }, 0, 0);
        EXPECT_EQ (page.getStatusText().indexOf ("Upload"), -1) << what;
        EXPECT_FALSE (page.isProgressShown()) << what;
    };
    refused ("the session is not signed in");

    // This user differs from the one the page works for, so drops must still be refused.
    sessionUser = std::make_shared<backend::SignedInUser> ("discord", "u2", "next@example.test", "next-token");
    refused ("the session signed in another user than the page's");

    // Handing back the page's own user makes the session and the page agree, and only then is the
    // drag wanted.
    sessionUser = page.getSignedInUser();
    EXPECT_TRUE (page.isInterestedInFileDrag ({ file }));
}

TEST_F (PageUpload, ASignedInPageWantsOnlyANonEmptyDrag)
{
    auto& page = *openPage().view;
    EXPECT_TRUE (page.isInterestedInFileDrag ({ localFile ("x.wav").getFullPathName() }));
    // An empty list of files is refused even on a signed-in page.
    EXPECT_FALSE (page.isInterestedInFileDrag ({}));
}
} // namespace pageuploadtests
