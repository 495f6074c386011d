// Cancelling an upload, and closing the page while one runs.
#include "UploadFixture.h"

#include <DetachedUsageReports.h>
#include <MessagePump.h>

#include <chrono>

using Clock = std::chrono::steady_clock;

TEST_F (UploadFixture, CancellingMidUploadEndsAtOnceAndCommitsNothing)
{
    page.quota = { 0.0, 1000.0 };
    const auto big = localFile ("big.bin", 256 * 1048576);
    Clock::time_point cancelledAt {};
    page.onProgress = [&] (double fraction)
    {
        if (fraction > 0.0 && cancelledAt == Clock::time_point {})
        {
            cancelledAt = Clock::now();
            pipeline->cancelAll();
        }
    };

    pipeline->filesDropped ({ big.getFullPathName() }, {});
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return page.statusTexts.contains ("Upload cancelled"); }))
        << page.statusTexts.joinIntoString (" | ") << " / " << page.progress.size() << " progress steps";
    const auto took = Clock::now() - cancelledAt;
    EXPECT_LT (took, std::chrono::seconds (2));
    EXPECT_FALSE (page.progressVisible);
    EXPECT_TRUE (page.messages.empty());
    EXPECT_FALSE (blobExists ("big.bin"));
    EXPECT_TRUE (reportedDeltas().empty());
}

TEST_F (UploadFixture, ClosingThePageDuringAnUploadDoesNotWaitAndTheUsageIsStillReported)
{
    const auto size = 64 * 1048576;
    bool closed = false;
    Clock::duration closeTook {};
    page.onProgress = [&] (double fraction)
    {
        if (fraction > 0.0 && ! closed)
        {
            closed = true;
            juce::MessageManager::callAsync ([&]
            {
                const auto start = Clock::now();
                pipeline.reset();
                closeTook = Clock::now() - start;
            });
        }
    };

    pipeline->filesDropped ({ localFile ("late.bin", size).getFullPathName() }, {});
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return pipeline == nullptr; }));
    EXPECT_LT (closeTook, std::chrono::milliseconds (100));

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! reportedDeltas().empty(); }, std::chrono::seconds (60)));
    EXPECT_EQ (reportedDeltas(), std::vector<double> { 64.0 });
    EXPECT_TRUE (testsupport::pumpUntil ([] { return detachedusage::pendingCount() == 0; }));
    EXPECT_TRUE (blobExists ("late.bin"));
    EXPECT_TRUE (page.messages.empty()) << "nothing reaches a closed page";
}
