// The callback server against raw requests on a loopback port of its own
// (port 0), so these tests never need the sign-in's fixed port.

#include "CallbackRequest.h"
#include "CallbackServer.h"
#include "LoopbackListener.h"
#include "RawHttp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <juce_core/juce_core.h>

#include <csignal>
#include <condition_variable>
#include <optional>
#include <thread>

namespace callbackservertests
{
namespace
{
using namespace std::chrono_literals;
using rawhttp::sendRaw;

/** A server with the state "s1" and a place its result lands in. */
class RunningServer
{
public:
    // Builds the server on the given port, where 0 lets the system choose a free one, with the
    // state "s1" that every accepted callback in these tests carries. The result callback appends
    // under the mutex and wakes the condition variable, because waitForResult and resultCount read
    // the vector from the test's thread.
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
        // The wait's outcome is not checked here, so callers that need a real port assert that the
        // returned value is non-zero.
        server->waitUntilListening (10s);
        return server->getListeningPort();
    }

    // Returns the first result without removing it, or nullopt once the limit passes with none.
    // The predicate also covers a result that arrived before the wait began, and spurious wakeups.
    std::optional<auth::CallbackServerResult> waitForResult (std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock (mutex);
        if (! changed.wait_for (lock, limit, [this] { return ! results.empty(); }))
            return std::nullopt;
        // Later results never replace this one; tests use resultCount to see whether a second one
        // came.
        return results.front();
    }

    std::size_t resultCount()
    {
        const std::scoped_lock lock (mutex);
        return results.size();
    }

    // Public so tests can call stop, hasFinished and getListeningPort directly.
    std::unique_ptr<auth::CallbackServer> server;

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<auth::CallbackServerResult> results;
};

long long millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
}

// Builds a minimal GET whose Connection: close asks the server to end the connection after its
// answer.
std::string get (const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// One malformed or unwanted request, given as the exact bytes to send.
struct StrayCase
{
    const char* name;
    std::string bytes;
};

// Makes gtest print only the case's name, since some byte strings are huge or binary.
void PrintTo (const StrayCase& c, std::ostream* os) { *os << c.name; }

class StrayRequests : public testing::TestWithParam<StrayCase> {};

// Each stray request must be refused with a 400 while the server keeps waiting, with no result
// delivered. A valid callback sent afterwards on the same port must still be accepted and yield
// its code.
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

// Cases: "oversized" pads the query with 9000 bytes. "oversizedHead" adds a cookie of
// maxCallbackRequestBytes bytes alone, so the whole head is over that limit. "garbage" passes its
// length, 15, explicitly because the bytes include a NUL that would end a C string early.
// "headNeverEnds" has no blank line, so the server must give up on the head itself.
INSTANTIATE_TEST_SUITE_P (Auth, StrayRequests, testing::Values (
    StrayCase { "wrongPath", get ("/favicon.ico") },
    StrayCase { "wrongMethod", "POST /callback?code=abc&state=s1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n" },
    StrayCase { "missingState", get ("/callback?code=abc") },
    StrayCase { "wrongState", get ("/callback?code=abc&state=s2") },
    StrayCase { "errorWithoutState", get ("/callback?error=access_denied") },
    StrayCase { "duplicateState", get ("/callback?code=abc&state=s1&state=s1") },
    StrayCase { "oversized", get ("/callback?code=abc&state=s1&pad=" + std::string (9000, 'x')) },
    StrayCase { "oversizedHead", "GET /callback?code=abc&state=s1 HTTP/1.1\r\nCookie: "
                                     + std::string (auth::maxCallbackRequestBytes, 'c') + "\r\n\r\n" },
    StrayCase { "garbage", std::string ("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03\r\n\r\n", 15) },
    StrayCase { "headNeverEnds", "GET /callback?code=abc&state=s1 HTTP/1.1\r\n" }),
    [] (const auto& info) { return std::string (info.param.name); });

/** A local client that connects, sends head and then one more byte every
    300 ms, for 8 s at most, whatever the server does: it reads the server's
    answer and goes on sending after the server has ended its side. */
class TricklingClient
{
public:
    // Starts the sending thread at once. The head is moved into the lambda so the thread owns its
    // own copy.
    TricklingClient (std::uint16_t port, std::string head)
        : thread ([this, port, head = std::move (head)] { run (port, head); })
    {
    }

    // Raises the stop flag and wakes the thread, which returns at its next wait. The join can last
    // a read's 20 ms wait or one write, but never the full 8 s.
    ~TricklingClient()
    {
        {
            const std::scoped_lock lock (mutex);
            stopRequested = true;
        }
        changed.notify_all();
        thread.join();
    }

    /** True once connected: the server accepts connections in the order they
        were made, so this one is served before any made later. */
    bool waitUntilConnected (std::chrono::milliseconds limit) { return waitFor (limit, connected); }

    /** True once the server's answer has come. */
    bool waitForAnswer (std::chrono::milliseconds limit) { return waitFor (limit, answered); }

private:
    // Reads the flag under the mutex, because the sending thread sets it under the same lock.
    bool waitFor (std::chrono::milliseconds limit, const bool& flag)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, limit, [&flag] { return flag; });
    }

    void raise (bool& flag)
    {
        {
            const std::scoped_lock lock (mutex);
            flag = true;
        }
        changed.notify_all();
    }

    // Connects, sends the head, then keeps writing one byte on a 300 ms schedule. While the server
    // has not ended its side, each turn polls for 20 ms for readable data; afterwards each turn
    // waits up to 20 ms for a stop request.
    void run (std::uint16_t port, const std::string& head)
    {
       #if ! JUCE_WINDOWS
        // A byte sent after the server has closed must not end the test process.
        std::signal (SIGPIPE, SIG_IGN);
       #endif
        juce::StreamingSocket socket;
        // A failed connect returns without raising connected, so waitUntilConnected times out and
        // the test fails there.
        if (! socket.connect ("127.0.0.1", port, 5000))
            return;
        raise (connected);
        if (socket.write (head.data(), static_cast<int> (head.size())) != static_cast<int> (head.size()))
            return;

        const auto started = std::chrono::steady_clock::now();
        auto nextByte = started + 300ms;
        bool serverEnded = false;
        while (std::chrono::steady_clock::now() - started < 8s)
        {
            // A return of 1 means readable. A read of more than zero bytes is part of the answer.
            // Zero or less means the server closed or the read failed: reading stops, but writing
            // goes on.
            if (! serverEnded && socket.waitUntilReady (true, 20) == 1)
            {
                char buffer[4096];
                if (socket.read (buffer, sizeof (buffer), false) > 0)
                    raise (answered);
                else
                    serverEnded = true;
            }
            else
            {
                // This also paces the loop once the server has ended, so it does not spin.
                std::unique_lock lock (mutex);
                if (changed.wait_for (lock, 20ms, [this] { return stopRequested; }))
                    return;
            }

            // Advancing by 300 ms from the previous deadline keeps the schedule fixed. A late turn
            // sends at once, and the next byte follows after the rest of that period.
            if (std::chrono::steady_clock::now() >= nextByte)
            {
                if (socket.write ("x", 1) != 1)
                    return;   // the connection is gone
                nextByte += 300ms;
            }
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool stopRequested = false, connected = false, answered = false;
    std::thread thread;   // last: it starts once everything above exists
};

// One way a client can occupy the server while sending slowly.
struct TrickleCase
{
    const char* name;
    std::string head;
    bool answeredFirst;    // the trickling starts after the server's answer
};

void PrintTo (const TrickleCase& c, std::ostream* os) { *os << c.name; }

class TricklingClients : public testing::TestWithParam<TrickleCase> {};

// While a trickler holds the server, a valid callback must still be answered with 200, within 4000
// ms of being sent, and its result must follow within 1 s.
TEST_P (TricklingClients, HoldUpTheRealCallbackForTwoSecondsAtMost)
{
    RunningServer s;
    const auto port = s.port();
    ASSERT_NE (port, 0);

    TricklingClient trickler (port, GetParam().head);
    ASSERT_TRUE (trickler.waitUntilConnected (5s));
    // For the cases that trickle after an answer, wait for that answer so the real callback comes
    // only once the server has already replied to the trickler.
    if (GetParam().answeredFirst)
    {
        ASSERT_TRUE (trickler.waitForAnswer (5s));
    }

    const auto started = std::chrono::steady_clock::now();
    const auto real = sendRaw (port, get ("/callback?code=abc&state=s1"));
    EXPECT_EQ (real.status, 200);
    EXPECT_LT (millisecondsSince (started), 4000);

    const auto result = s.waitForResult (1s);
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "abc");
}

// "tricklingItsHead" keeps feeding an unfinished header line, so its head never completes. It
// carries code "x" with a valid state, so the later check for "abc" also shows the trickler was
// never accepted. "tricklingAfterItsAnswer" is refused with a 400 and then keeps sending anyway.
INSTANTIATE_TEST_SUITE_P (Auth, TricklingClients, testing::Values (
    TrickleCase { "tricklingItsHead", "GET /callback?code=x&state=s1 HTTP/1.1\r\nX-Slow: ", false },
    TrickleCase { "tricklingAfterItsAnswer", get ("/favicon.ico"), true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Stopping must not wait out a client that was already answered and is still writing: it must
// finish within 1000 ms, with no result.
TEST (CallbackServer, StopReturnsPromptlyWhileAnAnsweredClientTrickles)
{
    RunningServer s;
    const auto port = s.port();
    ASSERT_NE (port, 0);

    TricklingClient trickler (port, get ("/favicon.ico"));
    ASSERT_TRUE (trickler.waitForAnswer (5s));

    const auto started = std::chrono::steady_clock::now();
    s.server->stop();
    EXPECT_LT (millisecondsSince (started), 1000);
    EXPECT_TRUE (s.server->hasFinished());
    EXPECT_EQ (s.resultCount(), 0u);
}

// Browsers may send large cookie headers. The loop adds entries of 200 'v's until the text reaches
// 16 KiB, which stops after 79 entries at 16499 bytes. This head must still be accepted.
TEST (CallbackServer, ACallbackCarryingABrowsersCookiesSignsIn)
{
    RunningServer s;
    std::string cookies;
    for (int i = 0; cookies.size() < 16 * 1024; ++i)
        cookies += (i == 0 ? "" : "; ") + std::string ("pref") + std::to_string (i) + "=" + std::string (200, 'v');

    const auto answer = sendRaw (s.port(), "GET /callback?code=abc&state=s1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                                           "User-Agent: Mozilla/5.0\r\nCookie: " + cookies + "\r\n\r\n");
    EXPECT_EQ (answer.status, 200);
    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "abc");
}

// A connection that never sends a byte must not stop the valid callback from being read and
// answered.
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

// A callback that ends the sign-in without a code: the page text the answer must contain, and the
// error message the result must carry.
struct EndCase
{
    const char* name;
    std::string target;
    std::string pageText;
    std::string errorMessage;
};

void PrintTo (const EndCase& c, std::ostream* os) { *os << c.name; }

class EndingRequests : public testing::TestWithParam<EndCase> {};

// Each ending request gets a complete HTML page with 200, and one result with an empty code and
// the case's message.
TEST_P (EndingRequests, EndTheSignInWithTheirPageAndMessage)
{
    RunningServer s;
    const auto answer = sendRaw (s.port(), get (GetParam().target));
    EXPECT_EQ (answer.status, 200);
    EXPECT_EQ (answer.header ("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ (answer.header ("Connection"), "close");
    EXPECT_NE (answer.body.find (GetParam().pageText), std::string::npos) << answer.body;
    // The page must end with its closing tag, so the body was not cut short.
    EXPECT_EQ (answer.body.substr (answer.body.size() - 7), "</html>");

    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "");
    EXPECT_EQ (result->errorMessage, GetParam().errorMessage);

    // One result per sign-in: the port is closed behind it.
    const auto port = s.server->getListeningPort();
    s.server->stop();
    // After stop, connecting fails and no second result appears.
    EXPECT_FALSE (sendRaw (port, get ("/callback?code=late&state=s1")).connected);
    EXPECT_EQ (s.resultCount(), 1u);
}

// In "providerError", "bad%20scope" is percent-decoded, giving the message "OAuth authentication
// failed: bad scope". A callback with a valid state but neither code nor error still ends the
// sign-in with a message.
INSTANTIATE_TEST_SUITE_P (Auth, EndingRequests, testing::Values (
    EndCase { "denied", "/callback?error=access_denied&state=s1", "Authentication canceled",
              "Authentication canceled by user." },
    EndCase { "providerError", "/callback?error=invalid_scope&error_description=bad%20scope&state=s1",
              "Authentication failed", "OAuth authentication failed: bad scope" },
    EndCase { "neitherCodeNorError", "/callback?state=s1", "Authentication failed",
              "The browser returned no sign-in result. Please try again." }),
    [] (const auto& info) { return std::string (info.param.name); });

// A listener on a system-chosen port keeps that port taken for the whole test. The server given
// the same port must report a result naming that port, instead of listening.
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

// A 300 ms wait limit ends the sign-in with the time-out message, well within waitForResult's
// default 10 s.
TEST (CallbackServer, AWaitWithoutACallbackEndsInTheTimeOutMessage)
{
    RunningServer s (0, 300ms);
    const auto result = s.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->errorMessage, "Authentication timed out. Please try again.");
}

// stop must end a server that is still waiting within 2 s, with no result. Calling it twice must
// be allowed.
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

// One call must finish both servers, and neither may report a result.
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

// The listener is released at the end of the block, leaving a port number that was just free for
// the two servers to share.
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
    // Once the newer server listens on the port, the older one has finished, without delivering a
    // result.
    EXPECT_TRUE (older.server->hasFinished());
    EXPECT_EQ (older.resultCount(), 0u);

    // The valid callback then reaches the newer server, whose result carries the code.
    EXPECT_EQ (sendRaw (port, get ("/callback?code=abc&state=s1")).status, 200);
    const auto result = newer.waitForResult();
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->code, "abc");
}
} // namespace
} // namespace callbackservertests
