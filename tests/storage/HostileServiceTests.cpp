// The blob client against a loopback server of the test's own that answers
// what the real service never would: bodies that do not end, continuation
// markers that cycle, documents built to exhaust the parser, names built to
// leave their folder. And what reaches the wire for the names it is given.

#include "Environment.h"
#include "LogReader.h"
#include "LoopbackHttpServer.h"
#include "StandinClient.h"

#include <AzureUpload.h>
#include <BlobContainerClient.h>

#include <gtest/gtest.h>

#include <chrono>

using backendtests::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;
using Action = LoopbackHttpServer::Action;

namespace
{
// Appended to every container URL, and expected unchanged after the blob path in every request the
// name tests check.
const std::string signature = "sv=2021-08-06&sig=c2lnbmF0dXJl";

std::string containerUrlOf (const LoopbackHttpServer& server)
{
    return server.getBaseUrl() + "/box?" + signature;
}

std::string markerOf (const std::string& path)
{
    // An empty result means the first page is being asked for. When no '&' follows the marker,
    // find gives npos and substr takes the rest of the path.
    const auto at = path.find ("&marker=");
    if (at == std::string::npos)
        return {};
    const auto start = at + 8;
    return path.substr (start, path.find ('&', start) - start);
}

std::string listing (const std::string& blobsXml, const std::string& nextMarker)
{
    // A minimal page holding the given Blob elements. An empty nextMarker makes it the last page.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><EnumerationResults><Blobs>" + blobsXml
         + "</Blobs><NextMarker>" + nextMarker + "</NextMarker></EnumerationResults>";
}

std::string blob (const std::string& nameXml)
{
    // Content-Length 1 gives every listed blob a size, so an entry is never dropped for lacking
    // one.
    return "<Blob>" + nameXml + "<Properties><Content-Length>1</Content-Length></Properties></Blob>";
}

// Each of twelve entities expands to ten copies of the one before, starting from a ten-character
// entity. So e0 is 100 characters, e1 is 1000, and the e11 that the Name refers to is 10^13. A
// parser that expanded entities would try to build that whole string.
std::string entityBomb()
{
    std::string doc = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
    std::string previous = "a";
    for (int i = 0; i < 12; ++i)
    {
        const auto name = "e" + std::to_string (i);
        doc += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k)
            doc += "&" + previous + ";";
        doc += "\">";
        previous = name;
    }
    return doc + "]>" + listing (blob ("<Name>&" + previous + ";</Name>"), {});
}
} // namespace

//==============================================================================
struct HostileListing
{
    const char* what;
    // Called for every request of the case. It chooses the reply and how the connection ends.
    std::function<Reply (const LoopbackHttpServer::Request&)> answer;
    // The status the error must carry: the answer's status when the body arrived but was refused,
    // and 0 where the transfer failed or the client stopped the listing itself.
    int expectedStatus;
    std::string expectedInMessage;
    bool wineTakesItForWhole = false;   // Wine's WinHTTP reads a body without a length cut by a close or a reset as whole
    friend void PrintTo (const HostileListing& c, std::ostream* os) { *os << c.what; }
};

class HostileListings : public testing::TestWithParam<HostileListing> {};

// Each case lists with a limit of 40 pages. The result must be an error with the expected status
// and message text, never a listing of whatever arrived.
TEST_P (HostileListings, EndInAnErrorNeverInAPartialOrEmptyListing)
{
    if (GetParam().wineTakesItForWhole && testsupport::runsUnderWine())
        GTEST_SKIP() << "Wine's WinHTTP reads a body without a length cut by a close or a reset as whole";

    LoopbackHttpServer server (GetParam().answer);
    auto client = storage::BlobContainerClient::fromUrl (containerUrlOf (server));
    ASSERT_TRUE (client.ok());

    const auto listed = client.get().withPageLimit (40).listBlobs ("p/");

    ASSERT_FALSE (listed.ok()) << GetParam().what << " listed " << listed.get().size() << " blobs";
    EXPECT_EQ (listed.getError().status, GetParam().expectedStatus) << GetParam().what;
    EXPECT_NE (listed.getError().message.find (GetParam().expectedInMessage), std::string::npos)
        << GetParam().what << ": " << listed.getError().describe();
    // At most one connection per allowed page, so a case that loops or retries without end fails
    // here even if it ends in an error.
    EXPECT_LE (server.getConnectionCount(), 40) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P (Storage, HostileListings, testing::Values (
    HostileListing { "an entity bomb", [] (const auto&) { return Reply { Action::answer, 200, entityBomb() }; },
                     200, "refused" },
    HostileListing { "elements nested a million deep",
                     [] (const auto&)
                     {
                         // A million unclosed <a> tags. The depth limit has to refuse the document
                         // rather than let a parser recurse that deep.
                         std::string deep;
                         for (int i = 0; i < 1000000; ++i)
                             deep += "<a>";
                         return Reply { Action::answer, 200, deep };
                     },
                     200, "refused" },
    HostileListing { "markers that cycle A, B, A",
                     [] (const LoopbackHttpServer::Request& r)
                     {
                         // Marker "" leads to A, A leads to B and B leads to A, so the third
                         // request repeats A. Each page names a different blob, so only the marker
                         // shows the loop.
                         const auto next = markerOf (r.path) == "A" ? "B" : "A";
                         return Reply { Action::answer, 200, listing (blob ("<Name>p/" + markerOf (r.path) + "</Name>"), next) };
                     },
                     0, "repeated a continuation marker" },
    HostileListing { "markers without end",
                     [] (const LoopbackHttpServer::Request& r)
                     {
                         // Each page adds one M to the marker, so no marker ever repeats and only
                         // the 40-page limit ends the listing.
                         return Reply { Action::answer, 200, listing (blob ("<Name>p/x</Name>"), "M" + markerOf (r.path)) };
                     },
                     0, "runs past 40 pages" },
    HostileListing { "a marker as long as a page",
                     [] (const auto&) { return Reply { Action::answer, 200, listing ({}, std::string (100000, 'M')) }; },
                     0, "marker is too long" },
    HostileListing { "a body without end", [] (const auto&) { return Reply { Action::endlessBody, 200, {} }; },
                     0, "Response too large" },
    HostileListing { "a body over the limit",
                     [] (const auto&) { return Reply { Action::answer, 200, listing (std::string (17 * 1024 * 1024, ' '), {}) }; },
                     0, "Response too large" },
    HostileListing { "an error body without end", [] (const auto&) { return Reply { Action::endlessBody, 500, {} }; },
                     500, "list blobs failed" },
    // A whole page, as the first part of a longer body that the close cuts.
    HostileListing { "a page short of its length",
                     [] (const auto&) { return Reply { Action::bodyCutThenClosed, 200, listing (blob ("<Name>p/1</Name>"), {}) }; },
                     0, "list blobs failed" },
    HostileListing { "a page in a chunk without the last",
                     [] (const auto&)
                     {
                         // Chunked framing with the last chunk missing: the whole page arrives,
                         // but the body never ends properly.
                         return Reply { Action::bodyCutThenClosed, 200, listing (blob ("<Name>p/1</Name>"), {}),
                                        LoopbackHttpServer::Framing::chunked };
                     },
                     0, "list blobs failed", true },
    HostileListing { "a page without a length, then a reset",
                     [] (const auto&)
                     {
                         // No length is declared and the connection is reset rather than closed.
                         // Wine's WinHTTP takes both this case and the one before as a complete
                         // body.
                         return Reply { Action::bodyCutThenReset, 200, listing (blob ("<Name>p/1</Name>"), {}),
                                        LoopbackHttpServer::Framing::connectionClose };
                     },
                     0, "list blobs failed", true }));

//==============================================================================
TEST (HostileListingPages, TheFilesPageGetsEveryPageInOrderOrAnErrorNeverTheFirstPagesAlone)
{
    // The file page's listing takes its entries page by page as they come:
    // a page that fails after others were taken still fails the listing.
    for (const bool lastPageBreaks : { false, true })
    {
        // Three pages: two names and marker A, then one name and marker B, then either the last
        // name or a document cut off inside a Blob.
        LoopbackHttpServer server ([lastPageBreaks] (const LoopbackHttpServer::Request& r)
        {
            const auto marker = markerOf (r.path);
            if (marker.empty())
                return Reply { Action::answer, 200, listing (blob ("<Name>p/1</Name>") + blob ("<Name>p/2</Name>"), "A") };
            if (marker == "A")
                return Reply { Action::answer, 200, listing (blob ("<Name>p/3</Name>"), "B") };
            return Reply { Action::answer, 200, lastPageBreaks ? "<EnumerationResults><Blobs><Blob>"
                                                               : listing (blob ("<Name>p/4</Name>"), {}) };
        });

        const auto listed = AzureUpload (containerUrlOf (server), "box").listFilesWithSizes ("p/");

        if (lastPageBreaks)
        {
            // If the listing wrongly succeeds, the count shows how many entries from the earlier
            // pages got through.
            ASSERT_FALSE (listed.ok()) << listed.get().size() << " blobs listed";
            EXPECT_NE (listed.getError().message.find ("list blobs failed"), std::string::npos) << listed.getError().describe();
            continue;
        }
        ASSERT_TRUE (listed.ok()) << listed.getError().describe();
        std::vector<std::string> names;
        for (const auto& info : listed.get())
            names.push_back (info.name);
        // Entries from all pages, in page order and then document order within each page.
        EXPECT_EQ (names, (std::vector<std::string> { "p/1", "p/2", "p/3", "p/4" }));
    }
}

//==============================================================================
TEST (HostileListingStall, ABodyThatTricklesStopsSoonAfterTheAbortTestAnswersTrue)
{
    // One byte every 20 ms, never the promised length: the read in progress
    // must come back with what has arrived, or the abort is never looked at.
    using Clock = std::chrono::steady_clock;
    LoopbackHttpServer server ([] (const auto&) { return Reply { Action::trickleBody, 200, {} }; });
    auto client = storage::BlobContainerClient::fromUrl (containerUrlOf (server));
    ASSERT_TRUE (client.ok());

    const auto start = Clock::now();
    // The abort test answers true after 300 ms. Finishing within 5 s proves it is checked while
    // the slow body is still arriving, not only between reads.
    const auto listed = client.get().listBlobs ("p/", [start] { return Clock::now() - start > std::chrono::milliseconds (300); });

    EXPECT_FALSE (listed.ok());
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (5));
}

//==============================================================================
TEST (HostileListingNames, UnsafeNamesAreLeftOutAndLoggedSafelyTheRestDecodedExactly)
{
    // Only the first and last names are kept. The first decodes to "p/a+b+ c": a literal '+'
    // stays, %2B becomes '+' and %20 becomes a space. The second decodes to a NUL followed by a
    // climb out of the folder. The third climbs with "..". The fourth decodes to ".." segments
    // between backslashes. That makes three warnings.
    const auto names = blob ("<Name Encoded=\"true\">p/a+b%2B%20c</Name>")
                     + blob ("<Name Encoded=\"true\">p/ok.txt%00/../../../etc/passwd</Name>")
                     + blob ("<Name>p/../../other/x?sig=c2VjcmV0</Name>")
                     + blob ("<Name Encoded=\"true\">p/%2e%2e\\%2e%2e\\evil.dll</Name>")
                     + blob ("<Name>p/kept.wav</Name>");
    LoopbackHttpServer server ([&] (const auto&) { return Reply { Action::answer, 200, listing (names, {}) }; });
    // The prefix of the log line written for each name that is left out, counted below.
    const auto warning = "Blob listing: left out an entry whose name is unsafe or unreadable: ";
    const testsupport::LogReader log;

    const auto listed = AzureUpload (containerUrlOf (server), "box").listFilesWithSizes ("p/");

    ASSERT_TRUE (listed.ok()) << listed.getError().describe();
    std::vector<std::string> listedNames;
    for (const auto& info : listed.get())
        listedNames.push_back (info.name);
    EXPECT_EQ (listedNames, (std::vector<std::string> { "p/a+b+ c", "p/kept.wav" }));
    EXPECT_EQ (log.count (warning), 3);
    // The third name carries a sig query parameter, whose value must never show up in the log
    // text.
    EXPECT_EQ (log.count ("c2VjcmV0"), 0) << "a logged name went through the redaction";
}

//==============================================================================
struct SentName
{
    std::string name;
    // Empty means the name must be refused before any connection is made.
    std::string pathOnTheWire;   // empty: refused before anything is sent
    friend void PrintTo (const SentName& c, std::ostream* os)
    {
        // Control bytes are shown as '?', so the case whose name holds a NUL prints readably.
        std::string shown = c.name;
        for (auto& ch : shown)
            if ((unsigned char) ch < 0x20)
                ch = '?';
        *os << '"' << shown << '"';
    }
};

class SentNames : public testing::TestWithParam<SentName> {};

TEST_P (SentNames, ReachTheWireEscapedAsMeantOrNotAtAll)
{
    LoopbackHttpServer server ([] (const auto&) { return Reply { Action::answer, 201, {} }; });
    auto client = storage::BlobContainerClient::fromUrl (containerUrlOf (server));
    ASSERT_TRUE (client.ok());

    const auto blobClient = client.get().getBlockBlobClient (GetParam().name);
    // The same name goes through both the container client and AzureUpload's existence test. For
    // an accepted name, that test sends the first of the two requests.
    const auto exists = AzureUpload (containerUrlOf (server), "box").blobExists (GetParam().name);

    if (GetParam().pathOnTheWire.empty())
    {
        ASSERT_FALSE (blobClient.ok());
        // Status 0 marks a refusal made by the client, with no answer involved.
        EXPECT_EQ (blobClient.getError().status, 0);
        EXPECT_NE (blobClient.getError().message.find ("refused"), std::string::npos);
        // The existence test must fail rather than report the blob as missing, so a caller never
        // takes a refused name as free to write.
        EXPECT_FALSE (exists.ok()) << "a refused name must not read as free";
        EXPECT_EQ (server.getConnectionCount(), 0);
        return;
    }

    ASSERT_TRUE (blobClient.ok()) << blobClient.getError().message;
    const auto written = blobClient.get().uploadEmpty();
    ASSERT_TRUE (written.ok()) << written.getError().describe();

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);   // the existence test, then the upload
    for (const auto& request : requests)
        EXPECT_EQ (request.path, "/box/" + GetParam().pathOnTheWire + "?" + signature);
}

// Spaces, parentheses, '#', '?', '&', '+' and non-ASCII bytes are percent-escaped, and slashes are
// kept. "..." and "..x" are plain names. A literal "%2E%2E" has its '%' escaped to %25, so it
// never becomes "..". A backslash is escaped on its own but refused when it separates ".."
// segments. "." and ".." segments, the empty name and an embedded NUL are refused.
INSTANTIATE_TEST_SUITE_P (Storage, SentNames, testing::Values (
    SentName { "p/Take 1 (\xC3\xA9)#?&+.wav", "p/Take%201%20%28%C3%A9%29%23%3F%26%2B.wav" },
    SentName { "p/folder/", "p/folder/" },
    SentName { "p/.../x", "p/.../x" },
    SentName { "p/..x/x..", "p/..x/x.." },
    SentName { "p/%2E%2E/x", "p/%252E%252E/x" },
    SentName { "p/a\\b", "p/a%5Cb" },
    SentName { "p/a/../../../other/x", "" },
    SentName { "p/./x", "" },
    SentName { "p/x/..", "" },
    SentName { "p\\..\\x", "" },
    SentName { "", "" },
    SentName { std::string ("p/a\0b", 5), "" }));
