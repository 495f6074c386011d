// Answers with a successful status that still say no: "success": false from
// account deletion and from the QuickShare e-mail reach onError with the
// server's reason, through the whole transport, and deletion logs no success.

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "LogReader.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using testsupport::LogReader;
using backendtests::LoopbackHttpServer;
using testsupport::pumpUntil;

// Counts each callback separately, so a test can see that only the error one ran, and keeps the
// status and message it was given.
struct Result
{
    int successes = 0;
    int errors = 0;
    int status = -1;
    std::string message;
};

class RefusedAnswer : public testing::Test
{
protected:
    // Resets the test base URL when each test ends, so the loopback server's address does not
    // carry over into later tests.
    ~RefusedAnswer() override { backend::setBaseUrlForTesting ({}); }

    std::shared_ptr<BackendClient> clientAnswering (int status, const std::string& body)
    {
        // Each call starts a new loopback server that answers every request with this status and
        // body. It points the backend base URL at that server and then creates a client.
        server = std::make_unique<LoopbackHttpServer> ([status, body] (const auto&)
        {
            return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, status, body };
        });
        backend::setBaseUrlForTesting (server->getBaseUrl());
        return std::make_shared<BackendClient>();
    }

    // Sets up JUCE's MessageManager for the fixture's lifetime, since the client's callbacks are
    // delivered through it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F (RefusedAnswer, AccountDeletionThatSaysNoIsAFailureWithTheServersReason)
{
    LogReader log;
    auto client = clientAnswering (200, R"({"success": false, "message": "Cancel the subscription first"})");

    Result r;
    client->deleteAccount ("google", "tok",
                           [&] (bool, const std::string&) { ++r.successes; },
                           [&] (int status, const std::string& message) { ++r.errors; r.status = status; r.message = message; });
    // The callbacks come through the message loop, so the test pumps it until one of them has run.
    ASSERT_TRUE (pumpUntil ([&] { return r.successes + r.errors > 0; }));

    EXPECT_EQ (r.successes, 0);
    EXPECT_EQ (r.errors, 1);
    EXPECT_EQ (r.status, 200);
    EXPECT_EQ (r.message, "Cancel the subscription first");
    // The log must carry the server's reason and must never claim the deletion succeeded.
    EXPECT_TRUE (log.contains ("Failed to delete account: Cancel the subscription first")) << log.text();
    EXPECT_FALSE (log.contains ("Account deleted successfully")) << log.text();
}

TEST_F (RefusedAnswer, QuickShareEmailThatSaysNoIsAFailureWithTheServersReason)
{
    struct Case { const char* body; const char* message; };
    // When the server gives an error text, it is passed on; without one, the client supplies its
    // own message.
    for (const auto& c : { Case { R"({"success": false, "error": "Mailbox unavailable"})", "Mailbox unavailable" },
                           Case { R"({"success": false})", "The QuickShare e-mail could not be sent" } })
    {
        auto client = clientAnswering (200, c.body);

        Result r;
        client->sendQuickShareEmail ("google", "tok", "share1", "bea@example.test",
                                     [&] (bool) { ++r.successes; },
                                     [&] (const BackendClient::ErrorResponse& e) { ++r.errors; r.status = e.statusCode; r.message = e.message; });
        ASSERT_TRUE (pumpUntil ([&] { return r.successes + r.errors > 0; }));

        EXPECT_EQ (r.successes, 0) << c.body;
        EXPECT_EQ (r.errors, 1) << c.body;
        // The error keeps the HTTP status 200 it arrived with instead of a separate failure code.
        EXPECT_EQ (r.status, 200) << c.body;
        EXPECT_EQ (r.message, c.message);
    }
}
} // namespace
