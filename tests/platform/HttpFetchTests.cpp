// The sign-in's own requests (libcurl on Linux, WinHTTP under Wine) against a
// loopback server of the test's own: only a body that reached its end is an
// answer; one cut by the time-out or the close, or short of its promised
// length, is no answer at all, whatever the part that came.

#include "Environment.h"
#include "HttpFetch.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace
{
using backendtests::LoopbackHttpServer;
using Action = LoopbackHttpServer::Action;
using Framing = LoopbackHttpServer::Framing;

struct FetchEnding
{
    const char* what = "";
    Action action = Action::answer;
    Framing framing = Framing::contentLength;
    bool answered = false;
    // Wine's WinHTTP reads a body without a length that a close or a reset
    // cuts as whole, and says nothing a caller could tell it by.
    bool wineTakesItForWhole = false;
    friend void PrintTo (const FetchEnding& c, std::ostream* os) { *os << c.what; }
};

class FetchEndings : public testing::TestWithParam<FetchEnding> {};

TEST_P (FetchEndings, OnlyABodyThatReachedItsEndIsAnAnswer)
{
    const auto& c = GetParam();
    if (c.wineTakesItForWhole && testsupport::runsUnderWine())
        GTEST_SKIP() << "Wine's WinHTTP reads a body without a length cut by a close or a reset as whole";

    const std::string token = R"({"access_token":"a-token","token_type":"Bearer"})";
    LoopbackHttpServer server ([&] (const auto&) { return LoopbackHttpServer::Reply { c.action, 200, token, c.framing }; });

    // The time-out ends the silent ones: a second here, the sign-in's own in the product.
    const auto started = std::chrono::steady_clock::now();
    const auto answer = platform::httpFetch ("POST", server.getBaseUrl() + "/token", { "Content-Type: application/json" },
                                             "{}", 1000);

    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (20)) << "the time-out bounds it";
    EXPECT_EQ (answer.answered, c.answered) << c.what << ": status " << answer.status << ", body " << answer.body;
    if (c.answered)
    {
        EXPECT_EQ (answer.status, 200);
        EXPECT_EQ (answer.body, token);
    }
}

INSTANTIATE_TEST_SUITE_P (Platform, FetchEndings, testing::Values (
    FetchEnding { "whole, with its length", Action::answer, Framing::contentLength, true },
    FetchEnding { "whole, in chunks", Action::answer, Framing::chunked, true },
    FetchEnding { "whole, ended by the close", Action::answer, Framing::connectionClose, true },
    FetchEnding { "short of its length, then silent", Action::bodyCutThenSilent, Framing::contentLength, false },
    FetchEnding { "short of its length, then closed", Action::bodyCutThenClosed, Framing::contentLength, false },
    FetchEnding { "a chunk without the last, then silent", Action::bodyCutThenSilent, Framing::chunked, false },
    FetchEnding { "a chunk without the last, then closed", Action::bodyCutThenClosed, Framing::chunked, false, true },
    FetchEnding { "without a length, then silent", Action::bodyCutThenSilent, Framing::connectionClose, false },
    FetchEnding { "short of its length, then reset", Action::bodyCutThenReset, Framing::contentLength, false },
    FetchEnding { "a chunk without the last, then reset", Action::bodyCutThenReset, Framing::chunked, false, true },
    FetchEnding { "without a length, then reset", Action::bodyCutThenReset, Framing::connectionClose, false, true }));
} // namespace
