#include "ServiceFixture.h"

#include <LogReader.h>
#include <MessagePump.h>
#include <StorageUsageTracker.h>

using testsupport::LogReader;
using testsupport::pumpUntil;

namespace
{
// Filled by whichever callback runs; arrived tells a callback from a timeout, and -1 means no
// figure was reported.
struct Outcome
{
    bool arrived = false;
    double usedMB = -1, totalMB = -1;
    std::string error;
};
} // namespace

class UsageTracker : public ServiceFixture
{
protected:
    Outcome report (StorageUsageTracker& tracker, std::int64_t bytes)
    {
        // Held by shared pointer and captured by value, so a callback arriving after a timed-out
        // wait still writes into a live object rather than a returned local.
        auto outcome = std::make_shared<Outcome>();
        tracker.reportUpload (std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", token), bytes,
                              [outcome] (double used, double total) { *outcome = { true, used, total, {} }; },
                              [outcome] (const std::string& message) { *outcome = { true, -1, -1, message }; });
        // EXPECT rather than ASSERT because the helper returns a value; on timeout the caller gets
        // arrived false and figures of -1.
        EXPECT_TRUE (pumpUntil ([&] { return outcome->arrived; }));
        return *outcome;
    }
};

TEST_F (UsageTracker, ReportsTheUploadInMegabytesAndHandsBackTheBackendsQuota)
{
    standins.configure (R"({"usedMB":12.5})");
    StorageUsageTracker tracker (client);

    const auto outcome = report (tracker, 3 * 1048576 + 524288);

    EXPECT_TRUE (outcome.error.empty()) << outcome.error;
    EXPECT_DOUBLE_EQ (outcome.usedMB, 12.5);
    EXPECT_DOUBLE_EQ (outcome.totalMB, 200.0);

    const auto sent = standins.requestsTo ("/api/storage/update-usage");
    ASSERT_EQ (sent.size(), 1);
    const auto body = juce::JSON::parse (sent[0]["body"].toString());
    EXPECT_DOUBLE_EQ ((double) body["deltaMB"], 3.5);
}

TEST_F (UsageTracker, AnAnswerWithoutAQuotaKeepsTheLastKnownFigures)
{
    StorageUsageTracker tracker (client);
    // A cached 7 of 300, which the quota-less 200 answer queued next must leave as the reported
    // figures.
    tracker.setCachedQuota (7.0, 300.0);
    standins.addFault (R"({"path":"/api/storage/update-usage","status":200,"body":{"success":true}})");

    const auto outcome = report (tracker, 1);

    EXPECT_DOUBLE_EQ (outcome.usedMB, 7.0);
    EXPECT_DOUBLE_EQ (outcome.totalMB, 300.0);
}

TEST_F (UsageTracker, AnAnswerWithoutAQuotaWhenNoneWasEverKnownIsAFailureNotZeroOfZero)
{
    StorageUsageTracker tracker (client);
    standins.addFault (R"({"path":"/api/storage/update-usage","status":200,"body":{"success":true}})");

    const auto outcome = report (tracker, 1);

    // With nothing cached and no quota in the answer, the error callback gets noQuotaText instead
    // of a success reporting 0 of 0.
    EXPECT_EQ (outcome.error, StorageUsageTracker::noQuotaText);
    EXPECT_DOUBLE_EQ (outcome.totalMB, -1.0) << "no figures reported";

    // Once a quota has arrived, a later answer without one reports it again.
    standins.addFault (R"({"path":"/api/storage/update-usage","status":200,"body":{"quota":{"used":3,"total":50}}})");
    // This answer's 3 of 50 becomes the cached quota that the following "quota":null answer falls
    // back on.
    EXPECT_DOUBLE_EQ (report (tracker, 1).totalMB, 50.0);
    standins.addFault (R"({"path":"/api/storage/update-usage","status":200,"body":{"success":true,"quota":null}})");
    const auto again = report (tracker, 1);
    EXPECT_TRUE (again.error.empty()) << again.error;
    EXPECT_DOUBLE_EQ (again.usedMB, 3.0);
    EXPECT_DOUBLE_EQ (again.totalMB, 50.0);
}

TEST_F (UsageTracker, AFailedReportReachesTheErrorCallback)
{
    StorageUsageTracker tracker (client);
    // The message passed to the error callback is the "error" field of the failing answer's body.
    standins.addFault (R"({"path":"/api/storage/update-usage","status":500,"body":{"error":"store down"}})");

    EXPECT_EQ (report (tracker, 1).error, "store down");
}

TEST_F (UsageTracker, AnAnswerAfterTheTrackerIsGoneTouchesNothingOfIt)
{
    auto tracker = std::make_unique<StorageUsageTracker> (client);
    // The 300 ms delay keeps the answer in flight while the tracker is destroyed below.
    standins.addFault (R"({"path":"/api/storage/update-usage","delayMs":300})");
    const auto warning = "StorageUsageTracker destroyed before usage response arrived, ignoring";
    // Made before the report, so it reads only what is logged from here on.
    const LogReader log;

    bool succeeded = false;
    tracker->reportUpload (std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", token), 1024,
                           [&] (double, double) { succeeded = true; }, [] (const std::string&) {});
    // Destroyed while the request is still pending; the only trace the late answer may leave is
    // the log warning.
    tracker.reset();

    ASSERT_TRUE (pumpUntil ([&] { return log.contains (warning); }));
    EXPECT_FALSE (succeeded);
}

TEST_F (UsageTracker, AReportWhoseUserEndedIsChargedToThemButItsFiguresReachNobody)
{
    StorageUsageTracker tracker (client);
    tracker.setCachedQuota (1.0, 200.0);
    // The delay gives time to end the user before the answer arrives.
    standins.addFault (R"({"path":"/api/storage/update-usage","delayMs":300})");

    auto user = std::make_shared<backend::SignedInUser> ("microsoft", "u", "e@quillmere.test", token);
    auto outcome = std::make_shared<Outcome>();
    tracker.reportUpload (user, 2 * 1048576,
                          [outcome] (double used, double total) { *outcome = { true, used, total, {} }; },
                          [outcome] (const std::string& message) { *outcome = { true, -1, -1, message }; });
    user->end();   // logout while the report is on its way

    ASSERT_TRUE (pumpUntil ([&] { return outcome->arrived; }));
    EXPECT_EQ (outcome->error, StorageUsageTracker::endedText);
    EXPECT_EQ (standins.requestsTo ("/api/storage/update-usage").size(), 1) << "the stored bytes are still charged";

    // The next report with no quota in its answer falls back on the figures
    // set before, not on the ended user's.
    standins.addFault (R"({"path":"/api/storage/update-usage","status":200,"body":{"success":true}})");
    // Falls back on the 1 of 200 set at the start, since the answer for the ended user did not
    // replace the cached figures.
    const auto next = report (tracker, 1);
    EXPECT_DOUBLE_EQ (next.usedMB, 1.0);
    EXPECT_DOUBLE_EQ (next.totalMB, 200.0);
}
