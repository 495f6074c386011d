/*
 * Runs the blob storage clients against the backend reached through StandinClient, covering paged
 * listing, existence checks, block uploads with progress, downloads to a file and as a stream,
 * empty folder markers, escaped names and refused path escapes. Each test starts from a reset
 * backend, a fresh token, a write grant and a read grant on the personal scope, and a scratch
 * folder. Blobs go up through the write grant and are read back through the read grant, so the
 * tests also check that both grants see the same blobs. Tests are skipped when no backend URL is
 * configured.
 */
#include "StandinClient.h"

#include <AzureUpload.h>
#include <BlobContainerClient.h>
#include <LogReader.h>
#include <TempFolder.h>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

using storage::BlobContainerClient;
using testsupport::LogReader;
using testsupport::TempFolder;

/** A signed-in user of the stand-in backend with a write and a read grant on
    the personal scope, and a scratch folder. */
class BlobStorage : public testing::Test
{
protected:
    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        // reset() comes first, so the token and grants below are issued against the reset backend.
        standins.reset();
        token = standins.issueToken ("microsoft");
        writeGrant = standins.grant ("microsoft", token, "personal", "write");
        readGrant = standins.grant ("microsoft", token, "personal", "read");
        // Every blob name below is built on this prefix, so an empty one stops the test here.
        ASSERT_FALSE (writeGrant.prefix.empty());

        ASSERT_TRUE (scratch.createDirectory());
    }

    // Uses EXPECT because gtest's fatal assertions only work in functions returning void.
    static BlobContainerClient clientOf (const StandinClient::Grant& grant)
    {
        auto client = BlobContainerClient::fromUrl (grant.sasUrl);
        EXPECT_TRUE (client.ok());
        return client.get();
    }

    static storage::BlockBlobClient blobOf (const StandinClient::Grant& grant, const std::string& name)
    {
        auto blob = clientOf (grant).getBlockBlobClient (name);
        EXPECT_TRUE (blob.ok()) << blob.getError().message;
        return blob.get();
    }

    juce::File fileWith (const juce::String& name, std::int64_t bytes, int seed = 1)
    {
        return testsupport::writeRandomFile (scratch.getChildFile (name), bytes, seed);
    }

    // Each call writes its source to the same scratch name, up.bin, and uploads it with default
    // options.
    void upload (const std::string& name, std::int64_t bytes)
    {
        const auto file = fileWith ("up.bin", bytes);
        auto result = blobOf (writeGrant, name).uploadFromFile (file, {});
        ASSERT_TRUE (result.ok()) << result.getError().describe();
    }

    StandinClient standins;
    std::string token;
    StandinClient::Grant writeGrant, readGrant;
    const TempFolder scratchFolder;
    // Declared after scratchFolder because members are built in declaration order and this reads
    // its root.
    const juce::File scratch = scratchFolder.root;
};

TEST_F (BlobStorage, ListingFollowsContinuationMarkersToTheLastPage)
{
    const auto folder = writeGrant.prefix + "paged/";
    // The sizes 0, 10, up to 60 give each blob a distinct size to check after listing; f0 is
    // empty.
    for (int i = 0; i < 7; ++i)
        upload (folder + "f" + std::to_string (i), 10 * i);
    // This blob lies outside the folder, so the prefix listing must not return it.
    upload (writeGrant.prefix + "elsewhere", 5);

    // At a page size of 3, the seven blobs take three pages of 3, 3 and 1.
    const auto firstPage = clientOf (readGrant).withPageSize (3).listBlobsPage (folder, {});
    ASSERT_TRUE (firstPage.ok()) << firstPage.getError().describe();
    EXPECT_EQ (firstPage.get().items.size(), 3u);
    EXPECT_FALSE (firstPage.get().nextMarker.empty()) << "a page size of 3 must leave more pages";

    // AzureUpload is given the same 3, so getting all seven back requires following both
    // continuation markers.
    const auto listed = AzureUpload (readGrant.sasUrl, readGrant.containerName, 3).listFilesWithSizes (folder);
    ASSERT_TRUE (listed.ok()) << listed.getError().describe();
    ASSERT_EQ (listed.get().size(), 7u);

    const auto now = juce::Time::currentTimeMillis();
    for (int i = 0; i < 7; ++i)
    {
        const auto& blob = listed.get()[(size_t) i];
        // Listing comes back in name order, which for f0 to f6 matches the upload order.
        EXPECT_EQ (blob.name, folder + "f" + std::to_string (i));
        EXPECT_EQ (blob.sizeBytes, 10 * i);
        // A value in seconds, or one shifted by an hour or more, falls outside ten minutes of the
        // current time in milliseconds.
        EXPECT_LT (std::abs (blob.lastModified - now), 10 * 60 * 1000) << "last-modified in Unix ms";
    }
}

TEST_F (BlobStorage, AFailedListingIsAnErrorAndItsLogLineCarriesNoSignature)
{
    // A negative lifetime makes the next grant already expired, so the backend answers 403.
    standins.configure (R"({"sasLifetimeSeconds":-60})");
    const auto expired = standins.grant ("microsoft", token, "personal", "read");
    // The log reader is created before the listing whose lines are counted below.
    const LogReader log;

    const auto listed = AzureUpload (expired.sasUrl, expired.containerName).listFilesWithSizes (expired.prefix);

    ASSERT_FALSE (listed.ok());
    EXPECT_EQ (listed.getError().status, 403);
    EXPECT_FALSE (listed.getError().errorCode.empty());
    EXPECT_EQ (log.count ("AzureUpload::listFilesWithSizes ERROR: "), 1);
    // sig= is the query field that carries the SAS signature, so it must not appear in the logged
    // URL.
    EXPECT_EQ (log.count ("sig="), 0);
}

TEST_F (BlobStorage, AnythingButASasUrlIsRefusedBeforeAnythingIsSent)
{
    // A connection string rather than a SAS URL, so every operation on it must fail.
    const auto upload = AzureUpload ("DefaultEndpointsProtocol=https;AccountName=a;AccountKey=a2V5", "box");
    EXPECT_FALSE (upload.isSasUrl());
    EXPECT_FALSE (upload.blobExists ("x").ok());
    EXPECT_FALSE (upload.listFilesWithSizes ("").ok());
}

//==============================================================================
enum class GrantKind { valid, expired };

struct ExistenceCase
{
    const char* name;
    bool uploaded;
    GrantKind grant;
    int expectedStatus;   // 0: answered
    bool expectedExists;
    friend void PrintTo (const ExistenceCase& c, std::ostream* os) { *os << c.name; }
};

// Combines the fixture with parameters, so each case gets the same SetUp as the BlobStorage tests.
class BlobExistence : public BlobStorage, public testing::WithParamInterface<ExistenceCase> {};

TEST_P (BlobExistence, FalseOnlyWhenTheServiceSaysNotFound)
{
    const auto& c = GetParam();
    const auto name = writeGrant.prefix + "take 1.wav";
    if (c.uploaded)
        upload (name, 3);

    // The lifetime is changed only after the upload, which used the fixture's valid write grant.
    if (c.grant == GrantKind::expired)
        standins.configure (R"({"sasLifetimeSeconds":-60})");
    // The expired case gets a new read grant issued under the negative lifetime; the others use
    // the fixture's grant.
    const auto grant = c.grant == GrantKind::expired ? standins.grant ("microsoft", token, "personal", "read") : readGrant;

    const auto exists = AzureUpload (grant.sasUrl, grant.containerName).blobExists (name);

    if (c.expectedStatus == 0)
    {
        ASSERT_TRUE (exists.ok()) << exists.getError().describe();
        EXPECT_EQ (exists.get(), c.expectedExists);
    }
    else
    {
        ASSERT_FALSE (exists.ok()) << "a failed check must not read as a free name";
        EXPECT_EQ (exists.getError().status, c.expectedStatus);
    }
}

// The lambda names each instance after its case. expiredGrant uploads first, so its 403 cannot be
// mistaken for a missing blob.
INSTANTIATE_TEST_SUITE_P (Storage, BlobExistence, testing::Values (
    ExistenceCase { "present",        true,  GrantKind::valid,   0,   true },
    ExistenceCase { "missing",        false, GrantKind::valid,   0,   false },
    ExistenceCase { "expiredGrant",   true,  GrantKind::expired, 403, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (BlobStorage, FiftyMegabytesGoUpInBlocksWithRisingProgressAndComeBackByteForByte)
{
    // 52,428,800 bytes at 4 MiB per block is 12.5, so 13 blocks with the last one half full.
    constexpr std::int64_t size = 50 * 1024 * 1024;
    const auto source = fileWith ("fifty.bin", size, 42);
    const auto name = writeGrant.prefix + "big/fifty.bin";

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    storage::BlockBlobClient::UploadOptions options;
    options.onProgress = [&] (std::int64_t sent, std::int64_t total) { progress.emplace_back (sent, total); };
    options.singleRequestLimit = 0;            // blocks, not one Put Blob
    options.blockSize = 4 * 1024 * 1024;       // thirteen of them, sent on four connections

    const auto uploaded = blobOf (writeGrant, name).uploadFromFile (source, options);
    ASSERT_TRUE (uploaded.ok()) << uploaded.getError().describe();
    EXPECT_EQ (uploaded.get().sizeBytes, size);

    // More than 13 reports means progress is also reported partway through blocks.
    ASSERT_GT (progress.size(), 13u) << "reports within blocks, not only one per block";
    for (size_t i = 0; i < progress.size(); ++i)
    {
        EXPECT_EQ (progress[i].second, size);
        if (i > 0)
        {
            // Equal values may repeat, but the count may never go back, even as blocks finish on
            // parallel connections.
            EXPECT_GE (progress[i].first, progress[i - 1].first) << "at report " << i;
        }
    }
    // The last report must cover the whole size.
    EXPECT_DOUBLE_EQ ((double) progress.back().first / (double) progress.back().second, 1.0);

    const auto blob = blobOf (readGrant, name);
    const auto target = scratch.getChildFile ("down.bin");
    const auto downloaded = blob.downloadToFile (target);
    ASSERT_TRUE (downloaded.ok()) << downloaded.getError().describe();
    EXPECT_EQ (downloaded.get().sizeBytes, size);
    EXPECT_FALSE (downloaded.get().etag.empty());
    EXPECT_TRUE (target.hasIdenticalContentTo (source));

    // The streaming download is a second read path, compared in 64 KiB chunks against the source
    // so a mismatch names its byte offset.
    auto stream = blob.openDownload();
    ASSERT_TRUE (stream.ok()) << stream.getError().describe();
    juce::FileInputStream original (source);
    std::vector<char> got (64 * 1024), expected (64 * 1024);
    std::int64_t total = 0;
    for (;;)
    {
        // A read of 0 ends the loop; the error check after the loop tells a clean end from a
        // failed one.
        const auto n = stream.get()->read (got.data(), got.size());
        if (n == 0)
            break;
        // Reads the same count from the source, so both streams stay aligned chunk for chunk.
        ASSERT_EQ (original.read (expected.data(), (int) n), (int) n);
        ASSERT_EQ (std::memcmp (got.data(), expected.data(), n), 0) << "at byte " << total;
        total += (std::int64_t) n;
    }
    EXPECT_FALSE (stream.get()->getError().has_value());
    EXPECT_EQ (total, size);
}

TEST_F (BlobStorage, AnEmptyFolderMarkerIsListedWithSizeZeroAndIsWrittenOnlyOnceWhenAskedTo)
{
    const auto marker = writeGrant.prefix + "Beats/";
    const auto writer = blobOf (writeGrant, marker);

    // true asks for the write only when no blob of that name exists, which is why the second call
    // must fail.
    const auto first = writer.uploadEmpty (true);
    ASSERT_TRUE (first.ok()) << first.getError().describe();

    const auto second = writer.uploadEmpty (true);
    ASSERT_FALSE (second.ok());
    EXPECT_EQ (second.getError().status, 409);
    EXPECT_EQ (second.getError().errorCode, "BlobAlreadyExists");

    const auto listed = AzureUpload (readGrant.sasUrl, readGrant.containerName).listFilesWithSizes (writeGrant.prefix);
    ASSERT_TRUE (listed.ok());
    // The name with its trailing slash is listed as a blob of its own, of size 0, and it is the
    // only blob under the prefix.
    ASSERT_EQ (listed.get().size(), 1u);
    EXPECT_EQ (listed.get()[0].name, marker);
    EXPECT_EQ (listed.get()[0].sizeBytes, 0);

    const auto exists = AzureUpload (readGrant.sasUrl, readGrant.containerName).blobExists (marker);
    ASSERT_TRUE (exists.ok());
    EXPECT_TRUE (exists.get());
}

TEST_F (BlobStorage, NamesWithBlanksSymbolsAndAccentsTravelEscapedAndComeBackAsWritten)
{
    // The blank, accented letter, #, parentheses, +, & and % all need escaping in a URL, and the
    // name must come back unchanged.
    const auto name = writeGrant.prefix + "Session 1/take é #1 (2)+&%.wav";
    upload (name, 4);

    // Listing by the "Session 1/" prefix also checks that the blank in the folder part is escaped.
    const auto listed = AzureUpload (readGrant.sasUrl, readGrant.containerName).listFilesWithSizes (writeGrant.prefix + "Session 1/");
    ASSERT_TRUE (listed.ok()) << listed.getError().describe();
    ASSERT_EQ (listed.get().size(), 1u);
    EXPECT_EQ (listed.get()[0].name, name);

    const auto exists = AzureUpload (readGrant.sasUrl, readGrant.containerName).blobExists (name);
    ASSERT_TRUE (exists.ok()) << exists.getError().describe();
    EXPECT_TRUE (exists.get());
}

TEST_F (BlobStorage, AFailedDownloadLeavesTheEarlierFileAndNoPartialFile)
{
    const auto target = scratch.getChildFile ("song.wav");
    // This earlier content must survive the failed download.
    ASSERT_TRUE (target.replaceWithText ("earlier"));

    const auto result = blobOf (readGrant, readGrant.prefix + "missing.wav").downloadToFile (target);

    ASSERT_FALSE (result.ok());
    EXPECT_EQ (result.getError().status, 404);
    EXPECT_EQ (target.loadFileAsString(), "earlier");
    // Counting without and then with hidden files means a hidden partial file left beside song.wav
    // would also fail the test.
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (BlobStorage, NamesThatWouldResolveElsewhereAreRefusedAndNothingIsWritten)
{
    // The personal prefix is "users/<id>/personal/": three levels up is the
    // root of every user's storage.
    const auto escapee = "escaped-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString();
    const auto file = fileWith ("small.bin", 16);

    // Four ways out: up through a subfolder, straight up, through ./, and with backslashes.
    for (const auto& name : { writeGrant.prefix + "a/../../../" + escapee,
                              writeGrant.prefix + "../" + escapee,
                              writeGrant.prefix + "./" + escapee,
                              writeGrant.prefix + "a\\..\\..\\" + escapee })
    {
        auto blob = clientOf (writeGrant).getBlockBlobClient (name);
        ASSERT_FALSE (blob.ok()) << name;
        // Status 0 rather than an HTTP code: the refusal comes without an answer from the service.
        EXPECT_EQ (blob.getError().status, 0);

        // A hand-built blob URL tests BlockBlobClient::fromUrl's own path check, apart from
        // getBlockBlobClient.
        const auto blobUrl = storage::SasUrl::parse (writeGrant.sasUrl)->getBase() + "/" + name + "?sig=x";
        EXPECT_FALSE (storage::BlockBlobClient::fromUrl (blobUrl).ok()) << "a blob grant's own path: " << name;

        EXPECT_FALSE (AzureUpload (writeGrant.sasUrl, writeGrant.containerName).blobExists (name).ok()) << name;
    }

    // Lists every blob the read grant can see, and the random escapee name must appear in none of
    // them.
    const auto everything = clientOf (readGrant).listBlobs ({});
    ASSERT_TRUE (everything.ok()) << everything.getError().describe();
    for (const auto& item : everything.get())
        EXPECT_EQ (item.name.find (escapee), std::string::npos) << item.name;
}
