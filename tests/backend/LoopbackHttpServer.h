#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace backendtests
{
/** A tiny HTTP/1.1 server on 127.0.0.1 and a port of its own, for faults the
    stand-in cannot stage exactly: a connection dropped after the request was
    read, answers held back until the test lets them go, counted connections.

    Each connection gets one request and one reply, then is closed. */
class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        /** Every value of a header, compared without regard to case of the name. */
        std::vector<std::string> headerValues (const std::string& name) const;
    };

    enum class Action
    {
        answer,              // reply at once
        closeWithoutAnswer,  // read the request, then close the connection
        holdUntilReleased,   // reply once releaseHeld() is called (or close when the server stops)
        endlessBody,         // send the head without a length, then the body over and over until the client hangs up
        trickleBody,         // send the head with a length never reached, then a byte every 20 ms until the client hangs up
        bodyCutThenSilent,   // send the head and the body as the start of a longer one, then nothing until the client hangs up
        bodyCutThenClosed,   // the same, then close the connection
        bodyCutThenReset     // the same, then reset the connection (the client reads what came, then an error)
    };

    /** How the reply tells where its body ends. A cut body falls short of it:
        4096 bytes fewer than its Content-Length, or a chunk without the last
        one. Endless and trickled bodies keep their own heads. */
    enum class Framing
    {
        contentLength,
        chunked,
        connectionClose      // no length: the end of the connection ends the body
    };

    struct Reply
    {
        Action action = Action::answer;
        int status = 200;
        std::string body = "{}";
        Framing framing = Framing::contentLength;
    };

    /** The bytes a cut body's Content-Length promises beyond the ones sent. */
    static constexpr std::size_t missingBytesOfCutBody = 4096;

    using Handler = std::function<Reply (const Request&)>;

    explicit LoopbackHttpServer (Handler handler);
    ~LoopbackHttpServer();

    std::string getBaseUrl() const;
    int getConnectionCount() const { return connectionCount.load(); }
    int getHeldCount() const;

    /** Connections not yet closed: a client that hangs up on a trickled body ends its own. */
    int getOpenCount() const;
    std::vector<Request> getRequests() const;

    /** Lets every held connection send its reply. */
    void releaseHeld();

    /** A port on 127.0.0.1 where nothing listens (bound once, then closed). */
    static int findClosedPort();

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> socket);

    Handler handler;
    juce::StreamingSocket listener;
    int port = 0;

    std::atomic<int> connectionCount { 0 };
    std::atomic<bool> stopping { false };

    mutable std::mutex mutex;
    std::condition_variable released;
    bool heldReleased = false;
    int heldCount = 0;
    std::vector<Request> requests;
    std::vector<std::thread> connectionThreads;
    std::vector<juce::StreamingSocket*> openSockets;

    std::thread acceptThread;
};
} // namespace backendtests
