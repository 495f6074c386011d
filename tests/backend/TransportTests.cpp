// The transport against a server of the test's own: the single retry when no
// connection opens, no second POST once one went out, the headers, the
// warm-up ping, and what happens to requests when the client is destroyed:
// it never waits for them, and their answers reach nobody.

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "Environment.h"
#include "HttpTransport.h"
#include "LogReader.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "ModuleThreads.h"
#include "NetworkErrorText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace transporttests
{
namespace
{
using namespace std::chrono_literals;
using testsupport::LogReader;
using backendtests::LoopbackHttpServer;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Clock = std::chrono::steady_clock;

using backendtests::networkError;

struct Delivery
{
    int successes = 0;
    int errors = 0;
    int offMessageThread = 0;
    BackendClient::ErrorResponse lastError;

    int total() const { return successes + errors; }
};

class Transport : public testing::Test
{
protected:
    ~Transport() override { backend::setBaseUrlForTesting ({}); }

    std::shared_ptr<BackendClient> clientFor (const std::string& baseUrl)
    {
        backend::setBaseUrlForTesting (baseUrl);
        return std::make_shared<BackendClient>();
    }

    static void noteThread (Delivery& d)
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++d.offMessageThread;
    }

    // A usage report: a POST that must never reach the server twice.
    static void reportUsage (BackendClient& client, Delivery& d)
    {
        client.updateStorageUsage ("google", "tok", 1.5,
            [&d] (const BackendClient::UsageUpdateResponse&) { noteThread (d); ++d.successes; },
            [&d] (const BackendClient::ErrorResponse& e) { noteThread (d); ++d.errors; d.lastError = e; });
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
};

TEST_F (Transport, NoConnectionIsTriedOnceMoreAfterTwoSecondsThenReportsStatusZero)
{
    LogReader log;
    auto client = clientFor ("http://127.0.0.1:" + std::to_string (LoopbackHttpServer::findClosedPort()));

    Delivery d;
    const auto started = Clock::now();
    reportUsage (*client, d);

    ASSERT_TRUE (pumpUntil ([&] { return d.total() > 0; }, 20s));
    const auto elapsed = Clock::now() - started;
    pumpFor (300ms);

    EXPECT_EQ (d.errors, 1);
    EXPECT_EQ (d.total(), 1);
    EXPECT_EQ (d.offMessageThread, 0);
    EXPECT_EQ (d.lastError.statusCode, 0);
    EXPECT_EQ (d.lastError.message, networkError);
    EXPECT_GE (elapsed, 2000ms);
    EXPECT_TRUE (log.containsInOrder ({ "About to call createInputStream for POST...",
                                        "createInputStream returned: NULL",
                                        "HTTP request failed: could not create stream \xE2\x80\x94 retrying in 2s...",
                                        "Retry createInputStream returned: NULL",
                                        "HTTP request failed after retry: could not create stream" }))
        << log.text();
}

TEST_F (Transport, APostWhoseConnectionDropsAfterSendingIsNeverSentAgain)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::closeWithoutAnswer }; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    const auto started = Clock::now();
    reportUsage (*client, d);

    ASSERT_TRUE (pumpUntil ([&] { return d.total() > 0; }));
    const auto elapsed = Clock::now() - started;
    pumpFor (2500ms); // long enough for a retry to have shown up

    EXPECT_EQ (d.errors, 1);
    EXPECT_EQ (d.lastError.statusCode, 0);
    EXPECT_EQ (server.getConnectionCount(), 1);
    EXPECT_LT (elapsed, 2000ms);
}

TEST_F (Transport, HttpErrorsArriveAtTheFirstAttemptWithTheirBody)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, 503, "busy" }; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    reportUsage (*client, d);
    ASSERT_TRUE (pumpUntil ([&] { return d.total() > 0; }));

    EXPECT_EQ (d.lastError.statusCode, 503);
    EXPECT_EQ (d.lastError.message, "HTTP 503: busy");
    EXPECT_EQ (server.getConnectionCount(), 1);
}

struct OversizedAnswer
{
    const char* what = "";
    LoopbackHttpServer::Reply reply;
    std::size_t bodyBytes = 0;   // a body of this many bytes, made when the test runs
    int expectedStatus = 0;
    std::string expectedMessage;
    friend void PrintTo (const OversizedAnswer& c, std::ostream* os) { *os << c.what; }
};

class OversizedAnswers : public Transport, public testing::WithParamInterface<OversizedAnswer> {};

TEST_P (OversizedAnswers, AreReadNoFurtherThanTheLimitAndReportedAsTooLarge)
{
    testsupport::LogReader log;
    auto reply = GetParam().reply;
    if (GetParam().bodyBytes > 0)
        reply.body.assign (GetParam().bodyBytes, 'x');
    LoopbackHttpServer server ([reply] (const auto&) { return reply; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    reportUsage (*client, d);
    // Reading up to the limit takes about 2 s under the thread sanitizer
    // alone, several times that beside other work; the server waits for the
    // client however slow it is, so nothing but the limit ends the read. The
    // bound is a failing test's only, within the program's 120 s.
    ASSERT_TRUE (pumpUntil ([&] { return d.total() > 0; }, 110s)) << GetParam().what;

    EXPECT_EQ (d.errors, 1);
    EXPECT_EQ (d.lastError.statusCode, GetParam().expectedStatus);
    EXPECT_EQ (d.lastError.message, GetParam().expectedMessage);
    EXPECT_EQ (server.getConnectionCount(), 1) << "never retried";
    EXPECT_TRUE (log.contains ("HTTP response too large"));
}

// Built one by one: an initializer list of these makes MinGW's GCC warn about
// an uninitialised string that is not there.
std::vector<OversizedAnswer> oversizedAnswers()
{
    using Action = LoopbackHttpServer::Action;
    std::vector<OversizedAnswer> cases (3);
    cases[0].what = "a success without end";
    cases[0].reply.action = Action::endlessBody;
    cases[0].reply.body.clear();   // the server's own filler
    cases[0].expectedStatus = cases[0].reply.status = 200;
    cases[0].expectedMessage = "Invalid JSON response";

    cases[1].what = "an error without end";
    cases[1].reply.action = Action::endlessBody;
    cases[1].reply.body.clear();
    cases[1].expectedStatus = cases[1].reply.status = 500;
    cases[1].expectedMessage = "HTTP 500: Response too large";

    cases[2].what = "an error over the limit";
    cases[2].bodyBytes = (std::size_t) backend::maxAnswerBytes + 1;
    cases[2].expectedStatus = cases[2].reply.status = 503;
    cases[2].expectedMessage = "HTTP 503: Response too large";
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Backend, OversizedAnswers, testing::ValuesIn (oversizedAnswers()));

// A body that stops before its end is no answer, even when the part that came
// reads as one: the request failed. A server that falls silent is given up
// after the connection's time-out, here shortened to a second.
struct BodyEnding
{
    const char* what = "";
    LoopbackHttpServer::Action action = LoopbackHttpServer::Action::answer;
    LoopbackHttpServer::Framing framing = LoopbackHttpServer::Framing::contentLength;
    int status = 200;
    bool isAnswer = false;
    const char* whyNotUnderWine = nullptr;   // where the Windows lane's emulator cannot show it
    friend void PrintTo (const BodyEnding& c, std::ostream* os) { *os << c.what; }
};

class BodyEndings : public Transport, public testing::WithParamInterface<BodyEnding>
{
protected:
    ~BodyEndings() override { backend::setConnectionTimeoutForTesting (0); }
};

TEST_P (BodyEndings, OnlyABodyThatReachedItsEndIsAnAnswer)
{
    const auto& c = GetParam();
    if (c.whyNotUnderWine != nullptr && testsupport::runsUnderWine())
        GTEST_SKIP() << c.whyNotUnderWine;

    LogReader log;
    LoopbackHttpServer server ([&c] (const auto&)
    {
        return LoopbackHttpServer::Reply { c.action, c.status, R"({"success": true, "bytesUsed": 1})", c.framing };
    });
    if (c.action == LoopbackHttpServer::Action::bodyCutThenSilent)
        backend::setConnectionTimeoutForTesting (1000);
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    reportUsage (*client, d);
    ASSERT_TRUE (pumpUntil ([&] { return d.total() > 0; }, 30s)) << c.what;
    client.reset();   // its pool's threads end with it
    EXPECT_TRUE (pumpUntil ([] { return backend::ModuleThreads::getInstance().getRunningCount() == 0; }, 10s));

    if (c.isAnswer)
    {
        EXPECT_EQ (d.successes, 1) << d.lastError.message;
        return;
    }
    EXPECT_EQ (d.errors, 1) << "the part was taken for the answer";
    EXPECT_EQ (d.lastError.statusCode, 0);
    EXPECT_EQ (d.lastError.message, networkError);
    EXPECT_EQ (server.getConnectionCount(), 1) << "a POST that went out is never sent again";
    EXPECT_TRUE (log.contains ("HTTP request failed")) << log.text();
}

// Built one by one, as the oversized answers are.
std::vector<BodyEnding> bodyEndings()
{
    using Action = LoopbackHttpServer::Action;
    using Framing = LoopbackHttpServer::Framing;
    // Wine's WinINet takes no receive time-out from the framework's session
    // handle (Windows' does), so a silent server holds the read until it
    // closes; and it reads a body without a length that a close or a reset
    // cuts as whole, and says nothing a reader could tell it by. Where the
    // length is known, the lane shows the cut.
    const auto noTimeOut = "Wine's WinINet has no receive time-out for the framework's streams";
    const auto cutIsEnd = "Wine's WinINet reads a body without a length cut by a close or a reset as whole";
    std::vector<BodyEnding> cases (12);
    cases[0] = { "whole, with its length", Action::answer, Framing::contentLength, 200, true };
    cases[1] = { "whole, in chunks", Action::answer, Framing::chunked, 200, true };
    cases[2] = { "whole, ended by the close", Action::answer, Framing::connectionClose, 200, true };
    cases[3] = { "short of its length, then silent", Action::bodyCutThenSilent, Framing::contentLength, 200, false, noTimeOut };
    cases[4] = { "short of its length, then closed", Action::bodyCutThenClosed, Framing::contentLength, 200, false };
    cases[5] = { "a chunk without the last, then silent", Action::bodyCutThenSilent, Framing::chunked, 200, false, noTimeOut };
    cases[6] = { "a chunk without the last, then closed", Action::bodyCutThenClosed, Framing::chunked, 200, false, cutIsEnd };
    cases[7] = { "without a length, then silent", Action::bodyCutThenSilent, Framing::connectionClose, 200, false, noTimeOut };
    cases[8] = { "an error short of its length, then silent", Action::bodyCutThenSilent, Framing::contentLength, 503, false, noTimeOut };
    cases[9] = { "short of its length, then reset", Action::bodyCutThenReset, Framing::contentLength, 200, false };
    cases[10] = { "a chunk without the last, then reset", Action::bodyCutThenReset, Framing::chunked, 200, false, cutIsEnd };
    cases[11] = { "without a length, then reset", Action::bodyCutThenReset, Framing::connectionClose, 200, false, cutIsEnd };
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Backend, BodyEndings, testing::ValuesIn (bodyEndings()));

TEST_F (Transport, PostsJsonWithItsOwnContentTypeAndNoCredentialHeader)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, 200, R"({"success": true})" }; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    reportUsage (*client, d);
    ASSERT_TRUE (pumpUntil ([&] { return d.total() > 0; }));
    ASSERT_EQ (d.successes, 1);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests.front();
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.path, "/api/storage/update-usage");
    EXPECT_EQ (r.headerValues ("Content-Type"), std::vector<std::string> { "application/json" });
    EXPECT_TRUE (r.headerValues ("Authorization").empty());
    EXPECT_TRUE (r.headerValues ("Cookie").empty());
    EXPECT_EQ (r.headerValues ("Content-Length"), std::vector<std::string> { std::to_string (r.body.size()) });
    EXPECT_NE (r.body.find ("\"oauthToken\": \"tok\""), std::string::npos) << r.body;
}

TEST_F (Transport, WarmUpGetsTheHealthPathAndOnlyLogs)
{
    struct Case { bool serverUp; const char* line; };
    for (const auto& c : { Case { true, "Warm-up ping completed" }, Case { false, "Warm-up ping failed (non-critical)" } })
    {
        LogReader log;
        LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, 200, R"({"status":"ok"})" }; });
        const auto url = c.serverUp ? server.getBaseUrl()
                                    : "http://127.0.0.1:" + std::to_string (LoopbackHttpServer::findClosedPort());
        {
            auto client = clientFor (url);
            client->warmUp();
        } // the ping does not need its client

        EXPECT_TRUE (pumpUntil ([&] { return log.contains (c.line); })) << log.text();
        EXPECT_TRUE (log.contains ("Sending warm-up ping to backend..."));
        if (c.serverUp)
        {
            const auto requests = server.getRequests();
            ASSERT_EQ (requests.size(), 1u);
            EXPECT_EQ (requests.front().method, "GET");
            EXPECT_EQ (requests.front().path, "/api/health");
            EXPECT_TRUE (requests.front().body.empty());
        }
    }
}

TEST_F (Transport, DestroyingTheClientReturnsAtOnceAndDropsEveryAnswerThatComesLater)
{
    testsupport::LogReader log;
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::holdUntilReleased, 200, R"({"success": true})" }; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    for (int i = 0; i < 6; ++i)
        reportUsage (*client, d);

    // Four run (the pool's size); two wait in the queue.
    ASSERT_TRUE (pumpUntil ([&] { return server.getHeldCount() == 4; }));

    const auto started = Clock::now();
    client.reset();
    EXPECT_LT (Clock::now() - started, 100ms);

    // The running four still reach the server's answer on their own threads,
    // but nobody is called back: the client that asked is gone.
    server.releaseHeld();
    const auto dropped = [&] { return log.text().find ("answer (HTTP 200) is dropped") != std::string::npos; };
    EXPECT_TRUE (pumpUntil ([&] { return dropped() && backend::ModuleThreads::getInstance().getRunningCount() == 0; }, 10s))
        << log.text();
    pumpFor (300ms);
    EXPECT_EQ (d.total(), 0);
    EXPECT_EQ (server.getConnectionCount(), 4);
}

TEST_F (Transport, ClosingAnEditorsTwoClientsWhileTheServerNeverAnswersTakesMilliseconds)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::holdUntilReleased }; });
    auto editorClient = clientFor (server.getBaseUrl());
    auto filePageClient = clientFor (server.getBaseUrl());

    Delivery d;
    for (auto* client : { editorClient.get(), filePageClient.get() })
    {
        reportUsage (*client, d);
        reportUsage (*client, d);
    }
    ASSERT_TRUE (pumpUntil ([&] { return server.getHeldCount() == 4; }));

    const auto started = Clock::now();
    editorClient.reset();
    filePageClient.reset();
    const auto closeTime = Clock::now() - started;
    std::printf ("closing two clients with four requests a server never answers took %.3f ms\n",
                 std::chrono::duration<double, std::milli> (closeTime).count());
    EXPECT_LT (closeTime, 100ms);

    server.releaseHeld();
    EXPECT_TRUE (pumpUntil ([] { return backend::ModuleThreads::getInstance().getRunningCount() == 0; }, 10s));
    pumpFor (200ms);
    EXPECT_EQ (d.total(), 0);
}
} // namespace
} // namespace transporttests
