// Cancelling an upload, closing the page while one runs or while its check
// waits, and the progress of an upload while the message thread is held.
#include "HeldLane.h"
#include "UploadFixture.h"

#include <DetachedUsageReports.h>
#include <MessagePump.h>

#include <chrono>

using Clock = std::chrono::steady_clock;

TEST_F (UploadFixture, CancellingMidUploadEndsAtOnceAndCommitsNothing)
{
    page.quota = { 0.0, 1000.0 };
    // The 256 * 1048576-byte file is large enough that progress figures arrive while the transfer
    // still runs, which is where the cancel is meant to land.
    const auto big = localFile ("big.bin", 256 * 1048576);
    Clock::time_point cancelledAt {};
    page.onProgress = [&] (double fraction)
    {
        // Only the first positive figure acts: once cancelledAt holds a time, later figures no
        // longer call cancelAll, and the stored time marks when the cancel was asked for.
        if (fraction > 0.0 && cancelledAt == Clock::time_point {})
        {
            cancelledAt = Clock::now();
            pipeline->cancelAll();
        }
    };

    pipeline->filesDropped ({ big.getFullPathName() }, {});
    // On failure the message shows every status text and how many progress figures arrived, to
    // tell a stuck upload from one that never began.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return page.statusTexts.contains ("Upload cancelled"); }))
        << page.statusTexts.joinIntoString (" | ") << " / " << page.progress.size() << " progress steps";
    const auto took = Clock::now() - cancelledAt;
    // Measured from the cancelAll call to the moment the pumped loop sees the cancelled status.
    EXPECT_LT (took, std::chrono::seconds (2));
    EXPECT_FALSE (page.progressVisible);
    EXPECT_TRUE (page.messages.empty());
    EXPECT_FALSE (blobExists ("big.bin"));
    // No usage delta reaches the backend for a file that was never stored.
    EXPECT_TRUE (reportedDeltas().empty());
}

TEST_F (UploadFixture, ClosingThePageDuringAnUploadDoesNotWaitAndTheUsageIsStillReported)
{
    const auto size = 64 * 1048576;
    bool closed = false;
    Clock::duration closeTook {};
    size_t progressStepsAtClose = 0;
    page.onProgress = [&] (double fraction)
    {
        if (fraction > 0.0 && ! closed)
        {
            closed = true;
            // Closing is posted to the message loop rather than done inside the progress callback,
            // so pipeline.reset runs after this callback has returned.
            juce::MessageManager::callAsync ([&]
            {
                const auto start = Clock::now();
                pipeline.reset();
                // Only the reset is timed: staying under 100 ms means destroying the pipeline does
                // not wait for the 64 MB transfer.
                closeTook = Clock::now() - start;
                progressStepsAtClose = page.progress.size();
            });
        }
    };

    pipeline->filesDropped ({ localFile ("late.bin", size).getFullPathName() }, {});
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return pipeline == nullptr; }));
    EXPECT_LT (closeTook, std::chrono::milliseconds (100));

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! reportedDeltas().empty(); }, std::chrono::seconds (60)));
    // The transfer outlives the page and still reports its usage: 64 * 1048576 bytes arrive as
    // deltaMB 64.0.
    EXPECT_EQ (reportedDeltas(), std::vector<double> { 64.0 });
    EXPECT_TRUE (testsupport::pumpUntil ([] { return detachedusage::pendingCount() == 0; }));
    EXPECT_TRUE (blobExists ("late.bin"));
    EXPECT_TRUE (page.messages.empty()) << "nothing reaches a closed page";
    EXPECT_EQ (page.progress.size(), progressStepsAtClose) << "no progress reaches a closed page";
}

TEST_F (UploadFixture, ClosingThePageWhileItsCheckWaitsForTheLaneShowsAndUploadsNothing)
{
    bool cached = false;
    grants->getSasToken (page.user, ScopeKey::personal(), GrantPermission::read,
                         [&] (const std::string&, const std::string&) { cached = true; },
                         [&] (const std::string& message) { ADD_FAILURE() << message; cached = true; });
    // Both callbacks end the wait, so a failed grant request fails the test instead of stalling
    // it.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return cached; }));

    // With the read grant cached the drop queues its check at once, behind the held lane.
    HeldLane checks (TransferQueue::forChecks());
    ASSERT_TRUE (checks.hold());
    pipeline->filesDropped ({ localFile ("late.wav", 1000).getFullPathName() }, {});
    // The page's texts just after the drop; they must be the same after the queued check runs.
    const auto labels = page.labelTexts;
    const auto statuses = page.statusTexts;
    pipeline.reset();

    // The check that waited runs only after the page is closed, and must leave both the page and
    // the store untouched.
    ASSERT_TRUE (checks.runWhatWaited());
    EXPECT_EQ (page.labelTexts, labels);
    EXPECT_EQ (page.statusTexts, statuses);
    EXPECT_TRUE (page.questions.empty());
    EXPECT_TRUE (page.messages.empty());
    EXPECT_FALSE (blobExists ("late.wav"));
}

TEST_F (UploadFixture, ProgressHeldUpByTheMessageThreadWaitsAsOneMessageWithTheLatestFigure)
{
    // From the first figure shown the message thread is held until the file
    // is stored, as a busy host holds it: the figures the upload reports
    // meanwhile must not pile up in its queue.
    const auto file = localFile ("steady.bin", 4 * 1048576);
    size_t stepsWhenHeld = 0;
    page.onProgress = [&] (double fraction)
    {
        if (fraction <= 0.0 || stepsWhenHeld != 0)
            return;
        stepsWhenHeld = page.progress.size();
        const auto deadline = Clock::now() + std::chrono::seconds (30);
        // Holds the message thread, polling every 20 ms, until the blob exists or 30 seconds pass.
        while (! blobExists ("steady.bin") && Clock::now() < deadline)
            juce::Thread::sleep (20);
    };

    pipeline->filesDropped ({ file.getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    EXPECT_EQ (page.messages[0].title, "Upload Successful");
    ASSERT_NE (stepsWhenHeld, 0u);
    // Figures reported during the hold wait as at most one queued message, which carries the
    // latest figure, 1.0.
    EXPECT_LE (page.progress.size() - stepsWhenHeld, 1u) << page.progress.size() - stepsWhenHeld << " figures waited";
    EXPECT_EQ (page.progress.back(), 1.0);
    EXPECT_TRUE (page.labelTexts.contains ("Uploading steady.bin (100%)"));
}
