// Existing names: "Keep Both", Replace (also when it fails), a check that
// cannot be made, and a file that appears between the check and the upload.
#include "UploadFixture.h"

#include <MessagePump.h>

namespace
{
/** The grant answer of the stand-in with its signature spoiled: the service refuses it with 403. */
std::string spoiledGrantJson (StandinClient& standins, const std::string& token)
{
    auto grant = standins.grant ("microsoft", token, "personal", "read");
    const auto sig = grant.sasUrl.find ("sig=");
    EXPECT_NE (sig, std::string::npos);
    grant.sasUrl.replace (sig + 4, 4, "AAAA");
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("sasUrl", juce::String (grant.sasUrl));
    body->setProperty ("prefix", juce::String (grant.prefix));
    body->setProperty ("containerName", juce::String (grant.containerName));
    body->setProperty ("expiresAt", juce::String (grant.expiresAt));
    body->setProperty ("permissions", "read");
    return juce::JSON::toString (juce::var (body.release()), true).toStdString();
}
} // namespace

TEST_F (UploadFixture, KeepBothUploadsUnderTheFirstFreeNumberedName)
{
    storeBlob ("Beats/loop.wav", "first");
    storeBlob ("Beats/loop (1).wav", "second");
    page.answer = [] (const FakeUploadPage::Question&) { return 2; };

    pipeline->filesDropped ({ localText ("loop.wav", "third").getFullPathName() }, { ScopeKey::personal(), "Beats" });
    ASSERT_TRUE (waitForMessages (1));

    ASSERT_EQ (page.questions.size(), 1u);
    EXPECT_EQ (page.questions[0].title, "File Exists");
    EXPECT_EQ (page.questions[0].message, "File 'loop.wav' already exists.\n\nWhat would you like to do?");
    EXPECT_EQ (page.questions[0].buttons, juce::StringArray ({ "Cancel", "Replace", "Keep Both" }));
    EXPECT_EQ (page.questions[0].icon, ui::DialogService::Icon::warning);
    EXPECT_EQ (page.messages[0].text, "File uploaded: loop (2).wav");
    EXPECT_TRUE (page.statusTexts.contains ("Upload successful: loop (2).wav"));
    EXPECT_EQ (storedText ("Beats/loop (2).wav"), "third");
    EXPECT_EQ (storedText ("Beats/loop.wav"), "first");
}

TEST_F (UploadFixture, ReplaceOverwritesOnlyWhenTheNewFileIsCompleteAndReportsTheSizeChange)
{
    storeBlob ("take.wav", juce::String::repeatedString ("o", 1048576));   // 1 MiB stored

    // The write grant the pipeline asks for after the question is one the
    // service refuses: the upload fails before anything is committed.
    page.answer = [&] (const FakeUploadPage::Question&)
    {
        standins.addFault ("{\"path\":\"/api/storage/sas\",\"status\":200,\"body\":" + spoiledGrantJson (standins, token) + "}");
        return 1;
    };
    pipeline->filesDropped ({ localText ("take.wav", "new take").getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    EXPECT_EQ (page.messages[0].title, "Upload Failed");
    EXPECT_EQ (page.messages[0].text, "An error occurred during upload. Please try again.");
    EXPECT_EQ (storedSize ("take.wav"), 1048576) << "a failed Replace leaves the stored file as it was";
    EXPECT_TRUE (standins.requestsTo ("/api/storage/delete-item").isEmpty()) << "nothing is deleted first";
    EXPECT_TRUE (reportedDeltas().empty());

    // Now without the fault: the new 3 MiB file takes the old one's place,
    // though it is larger than the free space (a Replace passes no quota gate).
    page.quota = { 199.5, 200.0 };
    page.answer = [] (const FakeUploadPage::Question&) { return 1; };
    pipeline->filesDropped ({ localFile ("take.wav", 3 * 1048576).getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (2));
    EXPECT_EQ (page.messages[1].title, "Upload Successful");
    EXPECT_EQ (storedSize ("take.wav"), 3 * 1048576);
    EXPECT_EQ (reportedDeltas(), std::vector<double> { 2.0 }) << "new size less the replaced size";

    // A smaller file adds nothing: the backend takes the figure as bytes added.
    pipeline->filesDropped ({ localFile ("take.wav", 1048576).getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (3));
    EXPECT_EQ (page.messages[2].title, "Upload Successful");
    EXPECT_EQ (storedSize ("take.wav"), 1048576);
    EXPECT_EQ (reportedDeltas(), (std::vector<double> { 2.0, 0.0 })) << "never a negative figure";
}

TEST_F (UploadFixture, ACheckThatCannotBeMadeAsksAndNeverOverwrites)
{
    storeBlob ("keep.txt", "original");

    const struct { int answer; FakePage::Quota quota; const char* status; } cases[] = {
        { 0, {}, "Upload cancelled" },
        { 1, {}, "Not uploaded: the file already exists" },   // "Upload If New": the service refuses
        // "Replace" of a file whose size nobody knows may add a new file: the quota gate stays.
        { 2, { 200.0, 200.0 }, "Quota exceeded" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        page.questions.clear();
        page.quota = c.quota;
        grants->clearAll();
        standins.addFault ("{\"path\":\"/api/storage/sas\",\"status\":200,\"body\":" + spoiledGrantJson (standins, token) + "}");
        page.answer = [&] (const FakeUploadPage::Question&) { return c.answer; };

        pipeline->filesDropped ({ localText ("keep.txt", "intruder").getFullPathName() }, {});
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return page.statusTexts.contains (c.status); }));

        ASSERT_EQ (page.questions.size(), 1u);
        EXPECT_EQ (page.questions[0].title, "Could Not Check File");
        EXPECT_TRUE (page.questions[0].message.contains ("403"));
        EXPECT_EQ (storedText ("keep.txt"), "original");
    }
    EXPECT_TRUE (reportedDeltas().empty());
}

TEST_F (UploadFixture, AFileThatAppearsBetweenTheCheckAndTheUploadIsNotOverwritten)
{
    page.onQuotaRead = [&]
    {
        page.onQuotaRead = nullptr;
        storeBlob ("race.txt", "arrived first");
    };
    pipeline->filesDropped ({ localText ("race.txt", "mine").getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));

    EXPECT_TRUE (page.questions.empty()) << "the check saw no file";
    EXPECT_EQ (page.messages[0].title, "Upload Failed");
    EXPECT_TRUE (page.messages[0].text.contains ("was not uploaded and the stored file was left as it is"));
    EXPECT_EQ (storedText ("race.txt"), "arrived first");
    EXPECT_TRUE (reportedDeltas().empty());
}
