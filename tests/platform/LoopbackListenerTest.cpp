// The loopback socket layer and the secure random source, on each platform's
// own implementation (Linux sockets and OpenSSL; Winsock and CNG under Wine).

#include "LoopbackListener.h"
#include "SecureRandom.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <thread>

namespace
{
using platform::ListenError;
using platform::LoopbackListener;

std::unique_ptr<LoopbackListener> openFree()
{
    // error starts as socketFailed, so the check below proves open wrote none instead of leaving
    // the value as it was.
    ListenError error = ListenError::socketFailed;
    // Port 0 lets the system pick a free port, read back with getPort.
    auto listener = LoopbackListener::open (0, error);
    EXPECT_EQ (error, ListenError::none);
    return listener;
}

TEST (LoopbackListener, AcceptsReadsAndAnswersAConnectionOnTheLoopbackAddress)
{
    const auto listener = openFree();
    ASSERT_NE (listener, nullptr);
    ASSERT_NE (listener->getPort(), 0);

    juce::StreamingSocket client;
    ASSERT_TRUE (client.connect ("127.0.0.1", listener->getPort(), 5000));
    // Written before accept: the connection waits queued, and its data waits in the socket until
    // read.
    ASSERT_EQ (client.write ("ping", 4), 4);

    const auto connection = listener->accept (5000);
    ASSERT_NE (connection, nullptr);

    char buffer[16] {};
    ASSERT_EQ (connection->read (buffer, sizeof (buffer), 5000), 4);
    EXPECT_EQ (std::string (buffer, 4), "ping");
    EXPECT_TRUE (connection->writeAll ("pong", 4));
    connection->finish (0);

    char answer[16] {};
    // waitUntilReady with true waits for data to read and returns 1 once there is some.
    ASSERT_EQ (client.waitUntilReady (true, 5000), 1);
    EXPECT_EQ (client.read (answer, 4, true), 4);
    EXPECT_EQ (std::string (answer, 4), "pong");
}

TEST (LoopbackListener, AcceptAndReadGiveUpAfterTheirTimeOut)
{
    const auto listener = openFree();
    ASSERT_NE (listener, nullptr);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ (listener->accept (150), nullptr);
    // The lower bound of 100 ms against a 150 ms time-out leaves room for timer granularity.
    EXPECT_GE (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (100));

    juce::StreamingSocket client;
    ASSERT_TRUE (client.connect ("127.0.0.1", listener->getPort(), 5000));
    const auto connection = listener->accept (5000);
    ASSERT_NE (connection, nullptr);
    char buffer[4];
    // The client sends nothing, so the read runs out its 150 ms and returns readTimedOut, which
    // differs from 0.
    EXPECT_EQ (connection->read (buffer, sizeof (buffer), 150), platform::LoopbackConnection::readTimedOut);

    client.close();
    // After the client closes, read returns 0 instead of waiting for the 5000 ms time-out.
    EXPECT_EQ (connection->read (buffer, sizeof (buffer), 5000), 0) << "0 once the peer has closed";
}

TEST (LoopbackListener, APortThatIsListenedOnCannotBeTakenAgain)
{
    const auto first = openFree();
    ASSERT_NE (first, nullptr);

    ListenError error = ListenError::none;
    EXPECT_EQ (LoopbackListener::open (first->getPort(), error), nullptr);
    // The second open fails with portInUse, so a held port is told apart from other failures.
    EXPECT_EQ (error, ListenError::portInUse);
}

TEST (LoopbackListener, APortIsFreeAgainOnceItsListenerIsGone)
{
    std::uint16_t port = 0;
    {
        const auto first = openFree();
        ASSERT_NE (first, nullptr);
        port = first->getPort();

        // A connection served and closed the way the callback server does it.
        juce::StreamingSocket client;
        ASSERT_TRUE (client.connect ("127.0.0.1", port, 5000));
        const auto connection = first->accept (5000);
        ASSERT_NE (connection, nullptr);
        connection->writeAll ("x", 1);
        client.close();
        connection->finish (1000);
    }

    // The inner block has ended, so the first listener and its connection are gone before the port
    // is opened again.
    ListenError error = ListenError::socketFailed;
    EXPECT_NE (LoopbackListener::open (port, error), nullptr);
    EXPECT_EQ (error, ListenError::none);
}

TEST (SecureRandom, FillsBuffersThatDifferEachTime)
{
    std::array<std::uint8_t, 32> a {}, b {};
    ASSERT_TRUE (platform::fillSecureRandom (a.data(), a.size()));
    ASSERT_TRUE (platform::fillSecureRandom (b.data(), b.size()));
    EXPECT_NE (a, b);
    EXPECT_NE (a, decltype (a) {});
    // A zero-length request with a null buffer still succeeds.
    EXPECT_TRUE (platform::fillSecureRandom (nullptr, 0));
}
} // namespace
