// Work a user queued on a Files page stays theirs when they sign out and
// another user signs in on the same page: uploads under way stop, an upload
// still waiting for the lane writes nothing, a name check or a Keep Both
// search that comes late does nothing, and a late usage answer is charged to
// its own user but shows nowhere.

#include "PageUploadFixture.h"

#include <AzureUpload.h>
#include <LogReader.h>

namespace crossuseruploadtests
{
using namespace uploadtests;
using namespace filemanager;

namespace
{
// The token issued for the user also signs the grants in seedFor and personalBlobs, so blobs and
// usage reports can be tied to one user.
struct Account
{
    std::string token;
    backend::UserRef user;
};
} // namespace

class CrossUserUpload : public PageUpload
{
protected:
    Account signUp (const std::string& email)
    {
        Account account;
        account.token = standins.issueToken ("google", R"({"email":")" + email + R"("})");
        account.user = std::make_shared<backend::SignedInUser> ("google", email, email, account.token);
        return account;
    }

    // Writes a small blob at path in the account's personal storage through a write grant for that
    // path, without the page, so a later drop of the same name meets an existing file.
    void seedFor (const Account& account, const std::string& path)
    {
        const auto grant = standins.grant ("google", account.token, "personal", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        const auto file = local.root.getChildFile ("seed.bin");
        ASSERT_TRUE (file.replaceWithText ("seed"));
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    /** The relative paths of the blobs in the account's personal storage. */
    std::vector<std::string> personalBlobs (const Account& account)
    {
        const auto grant = standins.grant ("google", account.token, "personal", "read");
        const AzureUpload container (grant.sasUrl, grant.containerName);
        // Listing under the grant's prefix and cutting that prefix off gives names relative to the
        // user's storage, e.g. "take.wav".
        auto listed = container.listFilesWithSizes (grant.prefix);
        // A failed listing fails the test but still returns an empty list.
        EXPECT_TRUE (listed.ok());
        std::vector<std::string> names;
        if (listed.ok())
            for (const auto& blob : listed.get())
                names.push_back (blob.name.substr (grant.prefix.size()));
        return names;
    }

    // Counts every grant request made so far; the tests wait for this count to rise.
    int sasRequests() { return standins.requestsTo ("/api/storage/sas").size(); }

    /** A signs out and B signs in on the page, as the editor does it. */
    static void switchUser (FileManagerView& page, const Account& from, const Account& to)
    {
        // The page lets go of A before A's user ends, and only then is B set. The fixed quota
        // 500/12 is what the tests later expect to stay, so any late figure of A's would show as a
        // change.
        page.forgetSignedInUser();
        from.user->end();
        page.setSignedInUser (to.user);
        page.setStorageQuota (500.0, 12.0);
    }
};

TEST_F (CrossUserUpload, AKeepBothSearchOfTheUserWhoLeftPutsNothingIntoTheNextUsersStorage)
{
    using backendtests::LoopbackHttpServer;

    // With answeredAfterTheSwitch, Keep Both is chosen only once B is signed in. Without it, Keep
    // Both is chosen while A is still in, but its read grant is delayed 1.5 s so it lands after
    // the switch.
    struct Case { const char* what; bool answeredAfterTheSwitch; };
    for (const auto& c : { Case { "the answer comes after B signed in", true },
                           Case { "the search's read grant comes after B signed in", false } })
    {
        standins.reset();
        const auto a = signUp ("a.user@example.test"), b = signUp ("b.user@example.test");
        // The existing take.wav makes the fifth drop ask "File Exists".
        seedFor (a, "take.wav");

        // A's four large stems: their uploads hang at a store that never
        // finishes its answer, until they are stopped.
        LoopbackHttpServer stalling ([] (const LoopbackHttpServer::Request&)
        {
            return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::trickleBody, 200, {} };
        });
        // The faked grants expire an hour ahead so they stay usable through the test.
        const auto expires = (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)).toISO8601 (true).toStdString();

        auto& opened = openPage (false);
        auto& page = *opened.view;
        // Held questions wait for answerHeld, which lets the test choose when Keep Both is given
        // relative to the switch.
        opened.dialogs->holdQuestions = true;
        page.setSignedInUser (a.user);
        // Waiting for the listing's grant requests keeps the four faked answers queued next for
        // the stems' own grants.
        ASSERT_TRUE (pumpUntil ([&] { return settled (personalRoot (page)) && sasRequests() >= 4; }));

        // Each of the next four grant answers points a stem's upload at the stalling server, so
        // four connections stay open.
        standins.addFault (R"({"path":"/api/storage/sas","count":4,"status":200,"body":{"sasUrl":")" + stalling.getBaseUrl()
                           + R"(/box/stem.wav?sv=2021-08-06&sig=c2ln","prefix":"","containerName":"box","expiresAt":")"
                           + expires + R"(","permissions":"write"}})");
        // With the mouse below the last row, the drop lands on the root and not on a row.
        pointBelowRows (page);
        page.filesDropped ({ localFile ("stem 1.wav").getFullPathName(), localFile ("stem 2.wav").getFullPathName(),
                             localFile ("stem 3.wav").getFullPathName(), localFile ("stem 4.wav").getFullPathName() }, 0, 0);
        ASSERT_TRUE (pumpUntil ([&] { return stalling.getOpenCount() == 4; }, std::chrono::seconds (30))) << c.what;

        // The upload lane is full; the name check of the fifth file does not wait for it.
        page.filesDropped ({ localFile ("take.wav").getFullPathName() }, 0, 0);
        // One held question while all four stems still hang shows the name check ran outside the
        // full lane.
        ASSERT_TRUE (pumpUntil ([&] { return opened.dialogs->held.size() == 1; })) << c.what;
        EXPECT_EQ (opened.dialogs->shown.back().title, "File Exists");

        if (! c.answeredAfterTheSwitch)
        {
            // Dropping the cached read grant makes the Keep Both search ask for a new one, which
            // the delay fault holds for 1.5 s.
            page.getSasTokenManager()->invalidate ("personal", "read", "");
            const auto before = sasRequests();
            standins.addFault (R"({"path":"/api/storage/sas","count":1,"delayMs":1500})");
            opened.dialogs->answerHeld (2);   // Keep Both: the search waits for A's read grant
            // The switch must happen while that grant request is in flight.
            ASSERT_TRUE (pumpUntil ([&] { return sasRequests() == before + 1; })) << c.what;
        }

        // Any dialog added after this count would be one of A's shown to B.
        const auto shownToA = opened.dialogs->shown.size();
        switchUser (page, a, b);
        ASSERT_TRUE (pumpUntil ([&] { return settled (personalRoot (page)); })) << c.what;
        if (c.answeredAfterTheSwitch)
            opened.dialogs->answerHeld (2);

        EXPECT_TRUE (pumpUntil ([&] { return stalling.getOpenCount() == 0; })) << "A's uploads stopped: " << c.what;
        // 2500 ms is longer than the 1500 ms delay.
        testsupport::pumpFor (std::chrono::milliseconds (2500));   // the late grant, and whatever it would start, has landed

        EXPECT_TRUE (personalBlobs (b).empty()) << c.what;
        // Only the seeded file is left, with no stems and no Keep Both copy.
        EXPECT_EQ (personalBlobs (a), std::vector<std::string> { "take.wav" }) << c.what;
        EXPECT_TRUE (standins.requestsTo ("/api/storage/update-usage").isEmpty()) << "nobody was charged: " << c.what;
        EXPECT_EQ (page.getLimitMB(), 500.0) << c.what;
        EXPECT_EQ (page.getUsedMB(), 12.0) << c.what;
        EXPECT_EQ (opened.dialogs->shown.size(), shownToA) << "nothing of A's shows on B's page: " << c.what;
        EXPECT_FALSE (page.isProgressShown()) << c.what;
        // Each case closes its page so no dialog or upload carries into the next case.
        pages.clear();
    }
}

TEST_F (CrossUserUpload, AnUploadWaitingForTheLaneWritesNothingOnceStoppedEvenAnEmptyFile)
{
    using backendtests::LoopbackHttpServer;

    // Empty files are checked with both ways of stopping: A's user ending while the page keeps it,
    // or the page forgetting A while the user stays valid.
    struct Case { const char* what; const char* name; std::int64_t bytes; bool userEnds; };
    for (const auto& c : { Case { "an empty file, its user signed out", "silence.wav", 0, true },
                           Case { "an empty file, the page stopped its transfers", "silence.wav", 0, false },
                           Case { "a file with bytes, its user signed out", "click.wav", 100, true } })
    {
        standins.reset();
        const auto a = signUp ("a.user@example.test");

        // Four large stems hold the upload lane at a store that never
        // finishes its answer, until they are stopped.
        LoopbackHttpServer stalling ([] (const LoopbackHttpServer::Request&)
        {
            return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::trickleBody, 200, {} };
        });
        const auto expires = (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)).toISO8601 (true).toStdString();

        auto& opened = openPage (false);
        auto& page = *opened.view;
        page.setSignedInUser (a.user);
        ASSERT_TRUE (pumpUntil ([&] { return settled (personalRoot (page)) && sasRequests() >= 4; })) << c.what;

        standins.addFault (R"({"path":"/api/storage/sas","count":4,"status":200,"body":{"sasUrl":")" + stalling.getBaseUrl()
                           + R"(/box/stem.wav?sv=2021-08-06&sig=c2ln","prefix":"","containerName":"box","expiresAt":")"
                           + expires + R"(","permissions":"write"}})");
        testsupport::LogReader log;
        pointBelowRows (page);
        page.filesDropped ({ localFile ("stem 1.wav").getFullPathName(), localFile ("stem 2.wav").getFullPathName(),
                             localFile ("stem 3.wav").getFullPathName(), localFile ("stem 4.wav").getFullPathName() }, 0, 0);
        ASSERT_TRUE (pumpUntil ([&] { return stalling.getOpenCount() == 4; }, std::chrono::seconds (30))) << c.what;

        // The fifth file has its grant from the real store and waits on the lane.
        page.filesDropped ({ localFile (c.name, c.bytes).getFullPathName() }, 0, 0);
        // Five grants means four from the fault for the stems and one from the real store for the
        // fifth file, which now waits on the lane.
        ASSERT_TRUE (pumpUntil ([&] { return log.count ("Got blob-level write SAS token") == 5; })) << c.what;

        if (c.userEnds)
            a.user->end();
        else
            page.forgetSignedInUser();

        // Even the empty file, which has no bytes to send, must end as cancelled rather than
        // finish.
        EXPECT_TRUE (pumpUntil ([&] { return log.contains (std::string ("Upload cancelled: ") + c.name); },
                                std::chrono::seconds (30)))
            << "the waiting upload ran and ended as cancelled: " << c.what;
        // Not even an empty blob may be written.
        EXPECT_TRUE (personalBlobs (a).empty()) << c.what;
        EXPECT_TRUE (standins.requestsTo ("/api/storage/update-usage").isEmpty()) << c.what;
        pages.clear();
    }
}

TEST_F (CrossUserUpload, ALateUsageAnswerIsChargedToItsOwnUserAndShowsOnNoOtherPage)
{
    standins.reset();
    const auto a = signUp ("a.user@example.test"), b = signUp ("b.user@example.test");

    auto& opened = openPage (false);
    auto& page = *opened.view;
    page.setSignedInUser (a.user);
    ASSERT_TRUE (pumpUntil ([&] { return settled (personalRoot (page)); }));

    // The usage report's answer is delayed 1.5 s so it is still pending when A signs out.
    standins.addFault (R"({"path":"/api/storage/update-usage","delayMs":1500})");
    pointBelowRows (page);
    // 2 * 1048576 bytes is a 2 MiB upload.
    page.filesDropped ({ localFile ("song.wav", 2 * 1048576).getFullPathName() }, 0, 0);
    ASSERT_TRUE (pumpUntil ([&] { return standins.requestsTo ("/api/storage/update-usage").size() == 1; },
                            std::chrono::seconds (30)));

    const auto shownToA = opened.dialogs->shown.size();
    const testsupport::LogReader log;
    switchUser (page, a, b);
    // The report outlives A's sign-out and is allowed to complete on its own.
    ASSERT_TRUE (pumpUntil ([] { return detachedusage::pendingCount() == 0; }, std::chrono::seconds (10)));
    // The extra 300 ms lets anything the late answer posts run before the checks.
    testsupport::pumpFor (std::chrono::milliseconds (300));
    EXPECT_EQ (log.count ("[INFO ] Usage updated after sign-out; its figures are not kept"), 1);
    EXPECT_EQ (log.count ("Usage tracking failed"), 0) << "an expected end, not an error";

    const auto reports = standins.requestsTo ("/api/storage/update-usage");
    ASSERT_EQ (reports.size(), 1);
    // The report carries A's token even though B is signed in when it completes.
    EXPECT_EQ (juce::JSON::parse (reports[0]["body"].toString())["oauthToken"].toString().toStdString(), a.token)
        << "the stored file is charged to its own user";
    EXPECT_EQ (personalBlobs (a), std::vector<std::string> { "song.wav" });
    EXPECT_TRUE (personalBlobs (b).empty());
    EXPECT_EQ (page.getLimitMB(), 500.0) << "A's figures never reach B's page";
    EXPECT_EQ (page.getUsedMB(), 12.0);
    EXPECT_EQ (opened.dialogs->shown.size(), shownToA);
    EXPECT_FALSE (page.isProgressShown());
}
} // namespace crossuseruploadtests
