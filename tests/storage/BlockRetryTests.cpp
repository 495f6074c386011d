// A block upload against a loopback server of the test's own that fails
// chosen blocks: a transient failure costs that block one more request, never
// the upload; a refusal or a block that keeps failing ends it uncommitted.
// Progress keeps rising to exactly the file's length through the retries.

#include "LoopbackHttpServer.h"

#include <BlockBlobClient.h>
#include <TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

using backendtests::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;
using Action = LoopbackHttpServer::Action;

namespace
{
constexpr std::int64_t blockBytes = 64 * 1024;
constexpr std::int64_t fileBytes = 5 * blockBytes + 1000;   // six blocks, the last short

std::string blockIdOf (const std::string& path)
{
    const auto at = path.find ("blockid=");
    return at == std::string::npos ? std::string() : path.substr (at + 8, path.find ('&', at) - at - 8);
}

bool isCommit (const LoopbackHttpServer::Request& r) { return r.path.find ("comp=blocklist") != std::string::npos; }

struct BlockFault
{
    const char* name;
    const char* what;
    int failingBlock;            // 0-based, in the order of the file
    int failures;                // how often its requests fail before one succeeds
    Action action;               // how they fail
    int status;
    bool uploadSucceeds;
    int expectedRequestsOfThatBlock;
    friend void PrintTo (const BlockFault& c, std::ostream* os) { *os << c.what; }
};

class BlockRetry : public testing::TestWithParam<BlockFault> {};
} // namespace

TEST_P (BlockRetry, TransientFailuresCostOneBlockRefusalsEndTheUploadUncommitted)
{
    const auto& fault = GetParam();

    // Block ids in the order of the first request of each: the failing block
    // is picked by the id our client gives the block at that offset.
    std::mutex mutex;
    std::map<std::string, int> requestsPerBlock;
    std::vector<std::string> idsSeen;
    std::string failingId;

    const testsupport::TempFolder scratch;
    ASSERT_TRUE (scratch.root.createDirectory());
    const auto source = testsupport::writeRandomFile (scratch.root.getChildFile ("take.wav"), fileBytes, 7);

    // Ids are Base64 of "blk" and six digits, the same for every upload.
    failingId = juce::Base64::toBase64 (juce::String::formatted ("blk%06d", fault.failingBlock).toRawUTF8(), 9).toStdString();
    failingId = juce::URL::addEscapeChars (failingId, true).toStdString();

    LoopbackHttpServer server ([&] (const LoopbackHttpServer::Request& r)
    {
        if (isCommit (r))
            return Reply { Action::answer, 201, {} };

        const auto id = blockIdOf (r.path);
        const std::scoped_lock lock (mutex);
        const auto seen = ++requestsPerBlock[id];
        if (id == failingId && seen <= fault.failures)
            return Reply { fault.action, fault.status, "<?xml version=\"1.0\"?><Error><Code>Busy</Code></Error>" };
        return Reply { Action::answer, 201, {} };
    });

    auto blob = storage::BlockBlobClient::fromUrl (server.getBaseUrl() + "/box/take.wav?sv=2021-08-06&sig=c2ln");
    ASSERT_TRUE (blob.ok());

    std::vector<std::int64_t> progress;
    std::mutex progressMutex;
    storage::BlockBlobClient::UploadOptions options;
    options.singleRequestLimit = 0;
    options.blockSize = blockBytes;
    options.parallelBlocks = 2;
    options.onProgress = [&] (std::int64_t sent, std::int64_t total)
    {
        const std::scoped_lock lock (progressMutex);
        EXPECT_EQ (total, fileBytes);
        progress.push_back (sent);
    };

    const auto result = blob.get().uploadFromFile (source, options);

    EXPECT_EQ (requestsPerBlock[failingId], fault.expectedRequestsOfThatBlock) << fault.what;
    const auto requests = server.getRequests();
    const auto commits = std::count_if (requests.begin(), requests.end(), isCommit);

    if (fault.uploadSucceeds)
    {
        ASSERT_TRUE (result.ok()) << fault.what << ": " << result.getError().describe();
        EXPECT_EQ (result.get().sizeBytes, fileBytes);
        EXPECT_EQ (commits, 1);
        EXPECT_EQ (requestsPerBlock.size(), 6u) << "six blocks";

        // Every byte of every block, the retried one included, reached the
        // server: the block sent again was read from its own offset.
        for (const auto& r : requests)
            if (! isCommit (r))
            {
                const auto id = juce::URL::removeEscapeChars (blockIdOf (r.path)).toStdString();
                juce::MemoryOutputStream decoded;
                ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, id));
                const auto index = std::atoi (decoded.toString().substring (3).toRawUTF8());
                juce::FileInputStream in (source);
                ASSERT_TRUE (in.setPosition (index * blockBytes));
                std::string expected ((std::size_t) std::min (blockBytes, fileBytes - index * blockBytes), '\0');
                in.read (expected.data(), (int) expected.size());
                if (r.body.size() == expected.size())   // a connection closed on purpose may have read it all too
                {
                    EXPECT_TRUE (r.body == expected) << "block " << index;
                }
            }

        ASSERT_FALSE (progress.empty());
        EXPECT_EQ (progress.back(), fileBytes) << "the retried block is counted once";
        for (std::size_t i = 1; i < progress.size(); ++i)
            EXPECT_GT (progress[i], progress[i - 1]) << "at report " << i;
    }
    else
    {
        ASSERT_FALSE (result.ok()) << fault.what;
        EXPECT_NE (result.getError().message.find ("upload block " + std::to_string (fault.failingBlock + 1) + " of 6"),
                   std::string::npos) << result.getError().describe();
        EXPECT_EQ (commits, 0) << "nothing is committed after a failed block";
        for (auto sent : progress)
            EXPECT_LE (sent, fileBytes);
    }
}

INSTANTIATE_TEST_SUITE_P (Storage, BlockRetry, testing::Values (
    BlockFault { "lastBlock500Once",   "the last block answered 500 once",       5, 1, Action::answer, 500, true, 2 },
    BlockFault { "block503Twice",      "a block answered 503 twice",             2, 2, Action::answer, 503, true, 3 },
    BlockFault { "connectionDropped",  "a block's connection closed unanswered", 3, 1, Action::closeWithoutAnswer, 0, true, 2 },
    BlockFault { "keepsFailing",       "a block that keeps failing",             1, 99, Action::answer, 500, false, 3 },
    BlockFault { "refused403",         "a block refused with 403",               4, 99, Action::answer, 403, false, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Few large blocks for a large file; a file that would fill fewer blocks than
// there are connections is spread over all of them, never in blocks under 4 MiB
// unless the options ask for smaller ones.
struct BlockCut
{
    const char* name;
    std::int64_t fileBytes;
    std::int64_t blockSizeOption;   // 0: the default
    std::vector<std::int64_t> expectedLengths;
    friend void PrintTo (const BlockCut& c, std::ostream* os) { *os << c.name; }
};

class BlockCuts : public testing::TestWithParam<BlockCut> {};

TEST_P (BlockCuts, BlocksAreAsLargeAsAllowedAndSpreadOverTheConnections)
{
    const auto& cut = GetParam();
    const testsupport::TempFolder scratch;
    ASSERT_TRUE (scratch.root.createDirectory());
    const auto source = testsupport::writeRandomFile (scratch.root.getChildFile ("mix.wav"), cut.fileBytes, 3);

    LoopbackHttpServer server ([] (const LoopbackHttpServer::Request&) { return Reply { Action::answer, 201, {} }; });
    auto blob = storage::BlockBlobClient::fromUrl (server.getBaseUrl() + "/box/mix.wav?sv=2021-08-06&sig=c2ln");
    ASSERT_TRUE (blob.ok());

    storage::BlockBlobClient::UploadOptions options;
    if (cut.blockSizeOption > 0)
        options.blockSize = cut.blockSizeOption;
    const auto result = blob.get().uploadFromFile (source, options);
    ASSERT_TRUE (result.ok()) << result.getError().describe();

    std::vector<std::int64_t> lengths;
    for (const auto& r : server.getRequests())
        if (! isCommit (r))
            lengths.push_back ((std::int64_t) r.body.size());
    std::sort (lengths.begin(), lengths.end(), std::greater<>());
    EXPECT_EQ (lengths, cut.expectedLengths);
}

constexpr std::int64_t mib = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P (Storage, BlockCuts, testing::Values (
    BlockCut { "spreadOverFourConnections", 20 * mib, 0, { 5 * mib, 5 * mib, 5 * mib, 5 * mib } },
    BlockCut { "neverUnderFourMiB",         9 * mib, 0, { 4 * mib, 4 * mib, 1 * mib } },
    BlockCut { "smallerWhenAsked",          10 * mib, 3 * mib, { 3 * mib, 3 * mib, 3 * mib, 1 * mib } },
    BlockCut { "atMostTheBlockSize",        9 * mib, 3 * mib, { 3 * mib, 3 * mib, 3 * mib } }),
    [] (const auto& info) { return std::string (info.param.name); });
