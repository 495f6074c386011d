// The callback server against raw requests on a loopback port of its own
// (port 0), so these tests never need the sign-in's fixed port.

#include "CallbackServer.h"
#include "LoopbackListener.h"
#include "RawHttp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <juce_core/juce_core.h>

#include <condition_variable>
#include <optional>

namespace
{
using namespace std::chrono_literals;
using rawhttp::sendRaw;

/** A server with the state "s1" and a place its result lands in. */
class RunningServer
{
public:
    explicit RunningServer (std::uint16_t port = 0, std::chrono::milliseconds waitLimit = 60s)
    {
        auth::CallbackServer::Settings settings;
        settings.port = port;
        settings.expectedState = "s1";
        settings.waitLimit = waitLimit;
        server = std::make_unique<auth::CallbackServer> (settings, [this] (const auth::CallbackServerResult& r)
        {
            const std::scoped_lock lock (mutex);
            results.push_back (r);
            changed.notify_all();
        });
    }

    /** The port, once it listens (10 s at most). */
    std::uint16_t port() const
    {
        server->waitUntilListening (10s);
        return server->getListeningPort();
    }

    std::optional<auth::CallbackServerResult> waitForResult (std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock (mutex);
        if (! changed.wait_for (lock, limit, [this] { return ! results.empty(); }))
            return std::nullopt;
        return results.front();
    }

    std::size_t resultCount()
    {
        const std::scoped_lock lock (mutex);
        return results.size();
    }

    std::unique_ptr<auth::CallbackServer> server;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<auth::CallbackServerResult> results;
};

std::string get (const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

struct StrayCase
{
    const char* name;
    std::string bytes;
};

void PrintTo (const StrayCase& c, std::ostream* os) { *os << c.name; }

class StrayRequests : public testing::TestWithParam<StrayCase> {};

TEST_P (StrayRequests, GetA400AndTheServerWaitsOnForTheRealCallback)
{
    RunningServer s;
    const auto port = s.port();
    ASSERT_NE (port, 0);

    const auto stray = sendRaw (port, GetParam().bytes);
    EXPECT_EQ (stray.status, 400);
    EXPECT_NE (stray.body.find ("Authentication failed"), std::string::npos);
    EXPECT_FALSE (s.server->hasFinished());
    EXPECT_EQ (s.resultCount(), 0u);

    const auto real = sendRaw (port, get ("/callback?code=abc&state=s1"));
    EXPECT_EQ (real.status, 200);
    EXPECT_NE (real.body.find ("Sign-in complete"), std::string::npos);

    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "abc");
    EXPECT_EQ (result->errorMessage, "");
}

INSTANTIATE_TEST_SUITE_P (Auth, StrayRequests, testing::Values (
    StrayCase { "wrongPath", get ("/favicon.ico") },
    StrayCase { "wrongMethod", "POST /callback?code=abc&state=s1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n" },
    StrayCase { "missingState", get ("/callback?code=abc") },
    StrayCase { "wrongState", get ("/callback?code=abc&state=s2") },
    StrayCase { "errorWithoutState", get ("/callback?error=access_denied") },
    StrayCase { "duplicateState", get ("/callback?code=abc&state=s1&state=s1") },
    StrayCase { "oversized", get ("/callback?code=abc&state=s1&pad=" + std::string (9000, 'x')) },
    StrayCase { "garbage", std::string ("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15) },
    StrayCase { "headNeverEnds", "GET /callback?code=abc&state=s1 HTTP/1.1\r\n" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CallbackServer, AnIdleConnectionDoesNotKeepTheRealCallbackOut)
{
    RunningServer s;
    const auto port = s.port();

    juce::StreamingSocket idle;
    ASSERT_TRUE (idle.connect ("127.0.0.1", port, 5000));

    const auto real = sendRaw (port, get ("/callback?code=abc&state=s1"));
    EXPECT_EQ (real.status, 200);
    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "abc");
}

struct EndCase
{
    const char* name;
    std::string target;
    std::string pageText;
    std::string errorMessage;
};

void PrintTo (const EndCase& c, std::ostream* os) { *os << c.name; }

class EndingRequests : public testing::TestWithParam<EndCase> {};

TEST_P (EndingRequests, EndTheSignInWithTheirPageAndMessage)
{
    RunningServer s;
    const auto answer = sendRaw (s.port(), get (GetParam().target));
    EXPECT_EQ (answer.status, 200);
    EXPECT_EQ (answer.header ("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ (answer.header ("Connection"), "close");
    EXPECT_NE (answer.body.find (GetParam().pageText), std::string::npos) << answer.body;
    EXPECT_EQ (answer.body.substr (answer.body.size() - 7), "</html>");

    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "");
    EXPECT_EQ (result->errorMessage, GetParam().errorMessage);

    // One result per sign-in: the port is closed behind it.
    const auto port = s.server->getListeningPort();
    s.server->stop();
    EXPECT_FALSE (sendRaw (port, get ("/callback?code=late&state=s1")).connected);
    EXPECT_EQ (s.resultCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P (Auth, EndingRequests, testing::Values (
    EndCase { "denied", "/callback?error=access_denied&state=s1", "Authentication canceled",
              "Authentication canceled by user." },
    EndCase { "providerError", "/callback?error=invalid_scope&error_description=bad%20scope&state=s1",
              "Authentication failed", "OAuth authentication failed: bad scope" },
    EndCase { "neitherCodeNorError", "/callback?state=s1", "Authentication failed",
              "The browser returned no sign-in result. Please try again." }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CallbackServer, APortTakenByAnotherSocketFailsTheSignInWithAReadableMessage)
{
    platform::ListenError error {};
    const auto taker = platform::LoopbackListener::open (0, error);
    ASSERT_NE (taker, nullptr);

    RunningServer s (taker->getPort());
    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "");
    EXPECT_EQ (result->errorMessage, "Could not start the sign-in: port " + std::to_string (taker->getPort())
                                         + " is in use by another program. Close it and try again.");
}

TEST (CallbackServer, AWaitWithoutACallbackEndsInTheTimeOutMessage)
{
    RunningServer s (0, 300ms);
    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->errorMessage, "Authentication timed out. Please try again.");
}

TEST (CallbackServer, StopEndsTheWaitPromptlyWithoutAResult)
{
    RunningServer s;
    ASSERT_NE (s.port(), 0);

    const auto started = std::chrono::steady_clock::now();
    s.server->stop();
    EXPECT_LT (std::chrono::steady_clock::now() - started, 2s);
    EXPECT_TRUE (s.server->hasFinished());
    EXPECT_EQ (s.resultCount(), 0u);

    s.server->stop();   // a second stop is harmless
}

TEST (CallbackServer, StopAllEndsEveryServerOfTheProcess)
{
    RunningServer first, second;
    ASSERT_NE (first.port(), 0);
    ASSERT_NE (second.port(), 0);

    auth::stopAllCallbackServers();
    EXPECT_TRUE (first.server->hasFinished());
    EXPECT_TRUE (second.server->hasFinished());
    EXPECT_EQ (first.resultCount() + second.resultCount(), 0u);
}

TEST (CallbackServer, ANewerServerOnTheSamePortTakesItOver)
{
    std::uint16_t port = 0;
    {
        platform::ListenError error {};
        port = platform::LoopbackListener::open (0, error)->getPort();
    }

    RunningServer older (port);
    ASSERT_EQ (older.port(), port);

    RunningServer newer (port);
    ASSERT_EQ (newer.port(), port);
    EXPECT_TRUE (older.server->hasFinished());
    EXPECT_EQ (older.resultCount(), 0u);

    EXPECT_EQ (sendRaw (port, get ("/callback?code=abc&state=s1")).status, 200);
    const auto result = newer.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "abc");
}
} // namespace
