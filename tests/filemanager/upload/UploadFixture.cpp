#include "UploadFixture.h"

#include <BlobContainerClient.h>
#include <DetachedUsageReports.h>
#include <MessagePump.h>

namespace
{
// EXPECT rather than ASSERT, since gtest's fatal assertions can only be used in functions
// returning void.
storage::BlockBlobClient personalBlob (StandinClient& standins, const std::string& token,
                                       const std::string& permissions, const std::string& relativePath)
{
    const auto grant = standins.grant ("microsoft", token, "personal", permissions);
    auto container = storage::BlobContainerClient::fromUrl (grant.sasUrl);
    EXPECT_TRUE (container.ok());
    auto blob = container.get().getBlockBlobClient (grant.prefix + relativePath);
    EXPECT_TRUE (blob.ok());
    return blob.get();
}
} // namespace

void UploadFixture::SetUp()
{
    // Without a backend URL the whole test is skipped rather than failed.
    if (StandinClient::backendUrl().empty())
        GTEST_SKIP() << "needs the stand-ins (run through ctest)";

    standins.reset();
    token = standins.issueToken ("microsoft");
    personalPrefix = standins.grant ("microsoft", token, "personal", "read").prefix;
    // Every blob helper works under a grant's prefix, so an empty one stops the test here.
    ASSERT_FALSE (personalPrefix.empty());

    backend = BackendClient::forTesting (StandinClient::backendUrl());
    grants = std::make_shared<SasTokenManager> (backend);
    usage = std::make_shared<StorageUsageTracker> (backend);
    usage->setCachedQuota (0.0, 200.0);
    page.user = FakePage::userWith ("microsoft", token);
    // A page on its own: drops are taken for its user while signed in.
    pipeline = std::make_unique<UploadPipeline> (page, dragdrop::DropGate ([this] { return page.getUser(); }), grants, usage);
    ASSERT_TRUE (scratch.createDirectory());
}

void UploadFixture::TearDown()
{
    pipeline.reset();
    // Reports of uploads that outlived their page still hold a client: let them land.
    EXPECT_TRUE (testsupport::pumpUntil ([] { return detachedusage::pendingCount() == 0; }));
    usage.reset();
    grants.reset();
    backend.reset();
}

juce::File UploadFixture::localFile (const juce::String& name, std::int64_t bytes)
{
    return testsupport::writeRandomFile (scratch.getChildFile (name), bytes, bytes);
}

juce::File UploadFixture::localText (const juce::String& name, const juce::String& text)
{
    auto file = scratch.getChildFile (name);
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

void UploadFixture::storeBlob (const std::string& relativePath, const juce::String& text)
{
    const auto file = scratch.getChildFile ("stored.tmp");
    ASSERT_TRUE (file.replaceWithText (text));
    auto result = personalBlob (standins, token, "write", relativePath).uploadFromFile (file, {});
    ASSERT_TRUE (result.ok()) << result.getError().describe();
}

juce::String UploadFixture::storedText (const std::string& relativePath)
{
    const auto file = scratch.getChildFile ("fetched.tmp");
    file.deleteFile();
    auto result = personalBlob (standins, token, "read", relativePath).downloadToFile (file);
    return result.ok() ? file.loadFileAsString() : juce::String ("<missing>");
}

bool UploadFixture::blobExists (const std::string& relativePath)
{
    auto result = personalBlob (standins, token, "read", relativePath).exists();
    EXPECT_TRUE (result.ok()) << result.getError().describe();
    // A failed request counts both as a test failure and as a false answer.
    return result.ok() && result.get();
}

std::int64_t UploadFixture::storedSize (const std::string& relativePath)
{
    auto result = personalBlob (standins, token, "read", relativePath).getProperties();
    return result.ok() ? result.get().sizeBytes : -1;
}

bool UploadFixture::waitForMessages (size_t n)
{
    return testsupport::pumpUntil ([&] { return page.messages.size() >= n; });
}

std::vector<double> UploadFixture::reportedDeltas()
{
    std::vector<double> deltas;
    // Each recorded request to the usage endpoint, in order, is parsed as JSON for its deltaMB
    // number.
    for (const auto& request : standins.requestsTo ("/api/storage/update-usage"))
        deltas.push_back ((double) juce::JSON::parse (request["body"].toString())["deltaMB"]);
    return deltas;
}
