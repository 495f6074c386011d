// The transport against a server of the test's own: the single retry when no
// connection opens, no second POST once one went out, the headers, the
// warm-up ping, and what happens to requests when the client is destroyed.

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "LogReader.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using testsupport::LogReader;
using backendtests::LoopbackHttpServer;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Clock = std::chrono::steady_clock;

const std::string networkError = "Network error \xE2\x80\x94 could not connect to server";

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

TEST_F (Transport, DestroyingTheClientDropsQueuedRequestsAndDeliversRunningOnes)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::holdUntilReleased, 200, R"({"success": true})" }; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    for (int i = 0; i < 6; ++i)
        reportUsage (*client, d);

    // Four run (the pool's size); two wait in the queue.
    ASSERT_TRUE (pumpUntil ([&] { return server.getHeldCount() == 4; }));

    std::thread releaser ([&server] { std::this_thread::sleep_for (300ms); server.releaseHeld(); });
    client.reset();
    releaser.join();

    EXPECT_TRUE (pumpUntil ([&] { return d.total() >= 4; }));
    pumpFor (300ms); // time for a queued request to show up, were it sent after all
    EXPECT_EQ (d.successes, 4);
    EXPECT_EQ (d.total(), 4);
    EXPECT_EQ (d.offMessageThread, 0);
    EXPECT_EQ (server.getConnectionCount(), 4);
}

TEST_F (Transport, DestroyingTheClientEndsRequestsAServerNeverAnswersWithoutKillingThreads)
{
    LoopbackHttpServer server ([] (const auto&) { return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::holdUntilReleased }; });
    auto client = clientFor (server.getBaseUrl());

    Delivery d;
    reportUsage (*client, d);
    reportUsage (*client, d);
    ASSERT_TRUE (pumpUntil ([&] { return server.getHeldCount() == 2; }));

    const auto started = Clock::now();
    client.reset();
    const auto destroyTime = Clock::now() - started;

    // The grace period, the abort and a short wait for it: bounded, whatever
    // the network does.
    EXPECT_GE (destroyTime, 4900ms);
    EXPECT_LT (destroyTime, 7500ms);

   #if ! JUCE_WINDOWS
    // curl's transfers are aborted: each request that ran ends now, once, as "no answer".
    EXPECT_TRUE (pumpUntil ([&] { return d.total() == 2; }, 2s));
    EXPECT_EQ (d.errors, 2);
    EXPECT_EQ (d.lastError.statusCode, 0);
   #endif

    // Where a blocked call cannot be aborted (WinINet under Wine), the request
    // finishes on its own thread once the server lets go, and still calls back once.
    server.releaseHeld();
    EXPECT_TRUE (pumpUntil ([&] { return d.total() == 2; }, 10s));
    pumpFor (200ms);
    EXPECT_EQ (d.total(), 2);
    EXPECT_EQ (d.offMessageThread, 0);
}
} // namespace
