// Drops through the pipeline: grouping, the batch summary, the refreshes, the
// usage report, and the refusals made before anything is sent.
#include "UploadFixture.h"

#include <LogReader.h>
#include <MessagePump.h>

using testsupport::pumpUntil;

TEST_F (UploadFixture, ThreeFilesAndAFolderGoUpAsOneBatchWithOneSummaryAndTwoRefreshes)
{
    ASSERT_TRUE (scratch.getChildFile ("Folder").createDirectory());
    const juce::StringArray drop { localFile ("a.wav", 1000).getFullPathName(),
                                   localFile ("b.wav", 2000).getFullPathName(),
                                   scratch.getChildFile ("Folder").getFullPathName(),
                                   localFile ("c.wav", 3000).getFullPathName() };

    pipeline->filesDropped (drop, { ScopeKey::personal(), "Beats" });
    // The folder is skipped, so the count covers only the three files.
    EXPECT_EQ (page.statusTexts[0], "Uploading 3 files...");
    // Files go up in turn; the label names each file by its place in the batch.
    EXPECT_TRUE (page.labelTexts.contains ("Uploading 2/3: b.wav..."));

    ASSERT_TRUE (waitForMessages (1));
    ASSERT_EQ (page.messages.size(), 1u) << "one summary for the batch, no message per file";
    EXPECT_EQ (page.messages[0].title, "Upload Complete");
    EXPECT_EQ (page.messages[0].icon, ui::DialogService::Icon::info);
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
    {
        EXPECT_TRUE (page.messages[0].text.contains (juce::String (name) + "\n"));
        EXPECT_TRUE (blobExists (std::string ("Beats/") + name)) << name;
    }
    EXPECT_TRUE (page.messages[0].text.startsWith ("Uploaded (3):\n"));
    EXPECT_EQ (page.statusTexts.strings.getLast(), "3/3 files uploaded");
    EXPECT_FALSE (page.progressVisible);
    EXPECT_TRUE (page.questions.empty());

    // A single broadcast names the personal scope once for the whole batch.
    ASSERT_EQ (page.broadcasts.size(), 1u);
    EXPECT_EQ (page.broadcasts[0], ScopeSet::of (ScopeKey::personal()));
    // One listing follows at once, and a second one is scheduled for later.
    ASSERT_EQ (page.reloads.size(), 1u);
    // The reader is made before the wait, so it sees the retry refresh's log line.
    const testsupport::LogReader log;
    ASSERT_TRUE (pumpUntil ([&] { return page.reloads.size() == 2; })) << "the second listing about 2 s later";
    EXPECT_EQ (log.count ("[INFO ] Post-upload retry refresh (scope: personal)"), 1);

    auto deltas = reportedDeltas();
    // Sorting makes the checks independent of the order the reports arrive in.
    std::sort (deltas.begin(), deltas.end());
    ASSERT_EQ (deltas.size(), 3u);
    // Deltas are in MB: 1000 bytes are 1000 / 1048576, about 0.00095 MB.
    EXPECT_DOUBLE_EQ (deltas[0], 1000.0 / 1048576.0);
    EXPECT_DOUBLE_EQ (deltas[2], 3000.0 / 1048576.0);
    EXPECT_FALSE (page.quotaChanges.empty());
}

TEST_F (UploadFixture, BothListingsAfterAnUploadFetchANewReadGrant)
{
    // A listing after an upload must not read the scope with a grant cached
    // before it: each drops the cached read grant before it lists.
    const auto readGrantCached = [this]
    {
        // Only the returned flag matters here; url and prefix are filled and then thrown away.
        std::string url, prefix;
        return grants->tryGetCachedSasToken (ScopeKey::personal(), GrantPermission::read, url, prefix);
    };
    const auto cacheReadGrant = [&]
    {
        // The callbacks capture the flag by shared pointer, so it stays alive even if a callback
        // comes after this lambda returns.
        auto answered = std::make_shared<bool> (false);
        grants->getSasToken (page.user, ScopeKey::personal(), GrantPermission::read,
                             [answered] (const std::string&, const std::string&) { *answered = true; },
                             [answered] (const std::string&) { *answered = true; });
        // This succeeds only once either callback has run and the read grant is in the cache.
        return pumpUntil ([answered] { return *answered; }) && readGrantCached();
    };

    std::vector<bool> cachedAtListing;
    // Each listing records whether a read grant was still cached at the moment it began.
    page.onReload = [&] (const ScopeSet&) { cachedAtListing.push_back (readGrantCached()); };

    ASSERT_TRUE (cacheReadGrant()) << "the grant of the listing before the drop";
    pipeline->filesDropped ({ localFile ("take.wav", 1000).getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    // The grant cached before the drop was gone when the first listing began.
    ASSERT_EQ (cachedAtListing, std::vector<bool> { false });

    // A grant is cached again between the two listings, so the second one also has to drop a
    // cached grant.
    ASSERT_TRUE (cacheReadGrant()) << "the grant the first listing fetched";
    ASSERT_TRUE (pumpUntil ([&] { return page.reloads.size() == 2; })) << "the second listing about 2 s later";
    EXPECT_EQ (cachedAtListing, (std::vector<bool> { false, false }));
    EXPECT_EQ (page.reloads[1], ScopeSet::of (ScopeKey::personal()));
}

TEST_F (UploadFixture, AFileAndAFolderGoUpAsASingleFileWithItsOwnMessageAndUsage)
{
    ASSERT_TRUE (scratch.getChildFile ("Folder").createDirectory());
    // 3 × 1048576 bytes, which the usage report gives as exactly 3.0 MB.
    const auto size = 3 * 1048576;
    pipeline->filesDropped ({ localFile ("song.wav", size).getFullPathName(),
                              scratch.getChildFile ("Folder").getFullPathName() }, {});

    ASSERT_TRUE (waitForMessages (1));
    EXPECT_EQ (page.messages[0].title, "Upload Successful");
    EXPECT_EQ (page.messages[0].text, "File uploaded: song.wav");
    EXPECT_TRUE (page.statusTexts.contains ("Upload successful: song.wav"));
    // Only one file was accepted, so it takes the single-file path with its own message instead of
    // a batch.
    EXPECT_FALSE (page.statusTexts.contains ("Uploading 2 files...")) << "one accepted file: no batch";
    EXPECT_TRUE (page.labelTexts.contains ("Uploading song.wav (100%)"));
    EXPECT_FALSE (page.progressVisible);
    EXPECT_TRUE (blobExists ("song.wav"));

    EXPECT_EQ (reportedDeltas(), std::vector<double> { 3.0 });
    ASSERT_EQ (page.quotaChanges.size(), 1u);
    EXPECT_DOUBLE_EQ (page.quotaChanges[0].first, 200.0) << "the backend's limit";
}

TEST_F (UploadFixture, AFileOverTheQuotaIsRefusedWithTheQuotaTextAndEqualityPasses)
{
    // 199 of 200 MB used leaves 1.0 MB free.
    page.quota = { 199.0, 200.0 };
    // 1048576 bytes are exactly 1.0 MB, equal to the free space, and the upload passes.
    pipeline->filesDropped ({ localFile ("fits.bin", 1048576).getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    EXPECT_EQ (page.messages[0].title, "Upload Successful");
    EXPECT_TRUE (page.progress.empty()) << "a single file of 1 MiB shows no progress bar";

    // One byte more than the free space, so the file is refused before it is stored.
    pipeline->filesDropped ({ localFile ("over.bin", 1048577).getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (2));
    EXPECT_EQ (page.messages[1].title, "Upload Failed");
    EXPECT_EQ (page.messages[1].text,
               "Storage quota exceeded.\n\nFile size: 1.0 MB\nUsed: 199.0 MB of 200.0 MB\nAvailable: 1.0 MB");
    EXPECT_EQ (page.statusTexts.strings.getLast(), "Quota exceeded");
    EXPECT_FALSE (blobExists ("over.bin"));
}

TEST_F (UploadFixture, ABatchWithAFailureShowsItInItsSummary)
{
    // The two small files fit in the 1 MB free; the 2 MiB file does not.
    page.quota = { 199.0, 200.0 };
    pipeline->filesDropped ({ localFile ("small1.bin", 100).getFullPathName(),
                              localFile ("big.bin", 2 * 1048576).getFullPathName(),
                              localFile ("small2.bin", 200).getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    ASSERT_EQ (page.messages.size(), 1u);
    EXPECT_EQ (page.messages[0].title, "Upload Complete (with errors)");
    EXPECT_EQ (page.messages[0].icon, ui::DialogService::Icon::warning);
    EXPECT_TRUE (page.messages[0].text.endsWith ("\n\nFailed (1):\nbig.bin\n"));
    EXPECT_TRUE (page.statusTexts.contains ("Quota exceeded")) << "a quota refusal sets its status in a batch too";
    EXPECT_EQ (page.statusTexts.strings.getLast(), "2/3 files uploaded");
    // Only the two stored files report usage; the refused one reports none.
    EXPECT_EQ (reportedDeltas().size(), 2u);
}

TEST_F (UploadFixture, RefusalsBeforeAnythingIsSent)
{
    // A viewer role on project p1 refuses the drop before anything is sent.
    page.projectRoles["p1"] = "viewer";
    pipeline->filesDropped ({ localFile ("v.wav", 10).getFullPathName() }, { ScopeKey::project ("p1"), {} });
    ASSERT_EQ (page.messages.size(), 1u);
    EXPECT_EQ (page.messages[0].title, "Upload Not Allowed");
    EXPECT_TRUE (page.messages[0].text.contains ("viewer"));

    // A name the file list would never show, as the chooser may hand it over.
    pipeline->handleDroppedFile (localFile ("x.wav", 10).getFullPathName().toStdString(), "Beats/a..b.wav",
                                 "a..b.wav", ScopeKey::personal(), nullptr);
    ASSERT_EQ (page.messages.size(), 2u);
    EXPECT_EQ (page.messages[1].title, "Upload Failed");
    EXPECT_TRUE (page.messages[1].text.contains ("two dots in a row"));

    // A dropped name that screening refuses is named in one message.
    pipeline->filesDropped ({ localFile ("my..song.wav", 10).getFullPathName() }, {});
    ASSERT_EQ (page.messages.size(), 3u);
    EXPECT_EQ (page.messages[2].title, "Some Files Not Uploaded");
    EXPECT_TRUE (page.messages[2].text.endsWith ("my..song.wav"));

    // Pumping first lets any late grant request show up before the count.
    testsupport::pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (standins.requestsTo ("/api/storage/sas").size(), 1) << "only the fixture's own grant";

    // No token: the page does not take the drop at all.
    page.user = nullptr;
    pipeline->filesDropped ({ localFile ("n.wav", 10).getFullPathName() }, {});
    EXPECT_EQ (page.messages.size(), 3u);
}
