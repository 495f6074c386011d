// A job of the pipeline that throws still ends its file: the upload (before
// and after its file is stored), the existence check and Keep Both's search,
// each made to throw through the job seam, alone and in a batch.
#include "UploadFixture.h"

#include <JobGuard.h>
#include <LogReader.h>
#include <MessagePump.h>

#include <new>
#include <stdexcept>

using jobguard::Kind;
using jobguard::Point;
using jobguard::ScopedThrowForTests;

TEST_F (UploadFixture, AnUploadThatThrowsEndsFailedAloneAndInItsBatch)
{
    testsupport::LogReader log;
    {
        // The throw applies only inside this block, so it is gone before the batch below installs
        // its own.
        const ScopedThrowForTests throws (Kind::upload, [] { throw std::runtime_error ("disk refused the path"); });
        pipeline->filesDropped ({ localFile ("one.wav", 2 * 1048576).getFullPathName() }, {});
        ASSERT_TRUE (waitForMessages (1));
    }
    EXPECT_EQ (page.messages[0].title, "Upload Failed");
    EXPECT_EQ (page.messages[0].text, "An error occurred during upload. Please try again.");
    EXPECT_EQ (page.lastStatus(), "Upload failed");
    EXPECT_FALSE (page.progressVisible) << "the file's own bar goes with its ending";
    // The exception's text reaches the error log.
    EXPECT_TRUE (log.contains ("[ERROR] Upload failed: disk refused the path"));

    // Any exception, not only a std::exception; the batch's summary still comes.
    const ScopedThrowForTests outOfMemory (Kind::upload, [] { throw std::bad_alloc(); });
    pipeline->filesDropped ({ localText ("a.wav", "a").getFullPathName(), localText ("b.wav", "b").getFullPathName() }, {});
    // waitForMessages counts all messages so far, so 2 means the batch's summary has arrived.
    ASSERT_TRUE (waitForMessages (2));
    EXPECT_EQ (page.messages[1].title, "Upload Complete (with errors)");
    EXPECT_TRUE (page.messages[1].text.startsWith ("Failed (2):\n")) << page.messages[1].text;
    EXPECT_TRUE (page.messages[1].text.contains ("a.wav\n") && page.messages[1].text.contains ("b.wav\n"));
    // Both files failed, so none of the two is counted as uploaded.
    EXPECT_EQ (page.lastStatus(), "0/2 files uploaded");
    EXPECT_FALSE (page.progressVisible);
    EXPECT_FALSE (blobExists ("a.wav"));
    EXPECT_TRUE (reportedDeltas().empty());
}

TEST_F (UploadFixture, AnUploadThatThrowsOnceItsFileIsStoredEndsUploadedAloneAndInItsBatch)
{
    // The file is in storage and its user's: only its usage goes unreported.
    testsupport::LogReader log;
    // With Point::afterStore, the throw comes once the file is already in storage.
    const ScopedThrowForTests throws (Kind::upload, [] { throw std::runtime_error ("no memory for the report"); },
                                      Point::afterStore);

    pipeline->filesDropped ({ localText ("one.wav", "one").getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    EXPECT_EQ (page.messages[0].title, "Upload Successful");
    // The upload still counts as a success, and the message notes the missing usage report.
    EXPECT_EQ (page.messages[0].text, "File uploaded: one.wav\n(Usage tracking failed)");
    EXPECT_EQ (page.lastStatus(), "Upload successful: one.wav");
    EXPECT_EQ (storedText ("one.wav"), "one");
    EXPECT_TRUE (log.contains ("[ERROR] Usage tracking failed: no memory for the report"));

    pipeline->filesDropped ({ localText ("a.wav", "a").getFullPathName(), localText ("b.wav", "b").getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (2));
    EXPECT_EQ (page.messages[1].title, "Upload Complete");
    EXPECT_TRUE (page.messages[1].text.startsWith ("Uploaded (2):\n")) << page.messages[1].text;
    EXPECT_EQ (page.lastStatus(), "2/2 files uploaded");
    EXPECT_FALSE (page.progressVisible);
    EXPECT_EQ (storedText ("a.wav"), "a");
    EXPECT_EQ (storedText ("b.wav"), "b");
    EXPECT_TRUE (reportedDeltas().empty()) << "each throw came before its report";
}

TEST_F (UploadFixture, ACheckThatThrowsIsACheckNotMadeAndTheUserIsAsked)
{
    // Because the existence check throws, the pipeline cannot tell whether the file exists.
    const ScopedThrowForTests throws (Kind::existenceCheck, [] { throw std::runtime_error ("no memory for the request"); });
    // Answer 0 cancels, so nothing is uploaded and the status becomes "Upload cancelled".
    page.answer = [] (const FakeUploadPage::Question&) { return 0; };

    pipeline->filesDropped ({ localText ("new.txt", "text").getFullPathName() }, {});
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return page.statusTexts.contains ("Upload cancelled"); }));
    ASSERT_EQ (page.questions.size(), 1u);
    EXPECT_EQ (page.questions[0].title, "Could Not Check File");
    // The exception's text is passed into the question shown to the user.
    EXPECT_TRUE (page.questions[0].message.contains ("no memory for the request")) << page.questions[0].message;
    EXPECT_FALSE (blobExists ("new.txt"));
}

TEST_F (UploadFixture, AFreeNameSearchThatThrowsEndsItsFileFailed)
{
    storeBlob ("loop.wav", "first");
    const ScopedThrowForTests throws (Kind::freeNameSearch, [] { throw std::runtime_error ("search broke"); });
    page.answer = [] (const FakeUploadPage::Question&) { return 2; };   // Keep Both

    pipeline->filesDropped ({ localText ("loop.wav", "second").getFullPathName() }, {});
    ASSERT_TRUE (waitForMessages (1));
    EXPECT_EQ (page.messages[0].title, "Upload Failed");
    EXPECT_EQ (page.lastStatus(), "Upload failed");
    // The stored file keeps its content, and no numbered copy is written.
    EXPECT_EQ (storedText ("loop.wav"), "first");
    EXPECT_FALSE (blobExists ("loop (1).wav"));
}
