#include "LoopbackHttpServer.h"
#include "LowerCase.h"

#if JUCE_WINDOWS
 #include <winsock2.h>
using SocketHandle = SOCKET;
#else
 #include <sys/socket.h>
using SocketHandle = int;
#endif

namespace backendtests
{
namespace
{
std::string trim (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    const auto last = text.find_last_not_of (" \t\r");
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

// Reads until the predicate is satisfied, the peer closes, the server stops
// or 10 s pass without a byte. It waits in short slices to see the stop: the
// socket is this thread's alone, no other thread closes it to wake it.
bool readInto (juce::StreamingSocket& socket, std::string& buffer, const std::function<bool()>& done,
               const std::atomic<bool>& stopping)
{
    constexpr int sliceMs = 50;
    char chunk[4096];
    while (! done())
    {
        int ready = 0;
        for (int waited = 0; ready == 0 && waited < 10000 && ! stopping; waited += sliceMs)
            ready = socket.waitUntilReady (true, sliceMs);
        if (ready != 1)
            return false;
        const auto n = socket.read (chunk, static_cast<int> (sizeof (chunk)), false);
        if (n <= 0)
            return false;
        buffer.append (chunk, static_cast<std::size_t> (n));
    }
    return true;
}

// True once the client has closed its end: its socket reads as ended or
// carries an error (a reset). A write after a reset would raise SIGPIPE and
// end the test binary, so every write is preceded by this look. JUCE answers
// -1 for a socket error, and clears it while it looks.
bool hasHungUp (juce::StreamingSocket& socket)
{
    const auto readable = socket.waitUntilReady (true, 0);
    if (readable < 0)
        return true;

    char scratch[256];
    return readable == 1 && socket.read (scratch, static_cast<int> (sizeof (scratch)), false) <= 0;
}

// The socket is non-blocking once read from, so a large write goes out in
// parts as the client takes them, however long the client takes: a client
// that is slow to read (a sanitizer beside other work) is no reason to cut
// its body short. False when the client hung up or the server stops.
bool writeAll (juce::StreamingSocket& socket, const std::string& text, const std::atomic<bool>& stopping)
{
    std::size_t offset = 0;
    while (offset < text.size())
    {
        if (stopping || hasHungUp (socket))
            return false;

        const auto part = static_cast<int> (std::min<std::size_t> (text.size() - offset, 65536));
        const auto n = socket.write (text.data() + offset, part);
        if (n > 0)
            offset += static_cast<std::size_t> (n);
        else
            socket.waitUntilReady (false, 100);
    }
    return true;
}

// The reply's head and body as its framing sends them; a body that is not
// whole stops short of the end its head or its chunks promise.
std::string framed (const LoopbackHttpServer::Reply& reply, bool whole)
{
    using Framing = LoopbackHttpServer::Framing;
    std::string head = "HTTP/1.1 " + std::to_string (reply.status) + " Test\r\n"
                       "Content-Type: application/json\r\n"
                       "Connection: close\r\n";
    switch (reply.framing)
    {
        case Framing::contentLength:
        {
            const auto promised = reply.body.size() + (whole ? 0 : LoopbackHttpServer::missingBytesOfCutBody);
            return head + "Content-Length: " + std::to_string (promised) + "\r\n\r\n" + reply.body;
        }
        case Framing::chunked:
        {
            std::string size;
            for (auto n = reply.body.size(); n > 0; n /= 16)
                size.insert (size.begin(), "0123456789abcdef"[n % 16]);
            const auto chunk = reply.body.empty() ? std::string() : size + "\r\n" + reply.body + "\r\n";
            return head + "Transfer-Encoding: chunked\r\n\r\n" + chunk + (whole ? "0\r\n\r\n" : "");
        }
        case Framing::connectionClose:
            return head + "\r\n" + reply.body;
    }
    return head;
}

// Sends nothing more and reads whatever comes until the client closes its end
// or the server stops; the wait is in short slices to see the stop.
void waitUntilHungUp (juce::StreamingSocket& socket, const std::atomic<bool>& stopping)
{
    char scratch[256];
    while (! stopping)
    {
        const auto ready = socket.waitUntilReady (true, 50);
        if (ready < 0 || (ready == 1 && socket.read (scratch, static_cast<int> (sizeof (scratch)), false) <= 0))
            return;
    }
}

// Ends the connection with a reset in place of the orderly end. On the
// loopback the bytes written before it are already in the client's buffer,
// and it reads them before the reset's error.
void resetConnection (juce::StreamingSocket& socket)
{
    const auto handle = static_cast<SocketHandle> (socket.getRawSocketHandle());
   #if JUCE_WINDOWS
    // The framework's close that follows is a bare closesocket: without lingering, a reset.
    linger abort {};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    setsockopt (handle, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*> (&abort), static_cast<int> (sizeof (abort)));
   #else
    // The framework's close shuts the socket down in order first; dissolving
    // the connection now resets it, and leaves the socket to that close.
    sockaddr unspecified {};
    unspecified.sa_family = AF_UNSPEC;
    ::connect (handle, &unspecified, static_cast<socklen_t> (sizeof (unspecified)));
   #endif
}

// Gives up after 1 GiB, which no client under test should take.
void writeUntilHungUp (juce::StreamingSocket& socket, const std::string& chunk, const std::atomic<bool>& stopping)
{
    for (std::size_t sent = 0; sent < (std::size_t (1) << 30); sent += chunk.size())
        if (! writeAll (socket, chunk, stopping))
            return;
}
} // namespace

std::vector<std::string> LoopbackHttpServer::Request::headerValues (const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (lowerCase (key) == lowerCase (name))
            values.push_back (value);
    return values;
}

LoopbackHttpServer::LoopbackHttpServer (Handler handlerToUse)
    : handler (std::move (handlerToUse))
{
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on 127.0.0.1");
    port = listener.getBoundPort();
    acceptThread = std::thread ([this] { acceptLoop(); });
}

// Every socket is closed by the thread that uses it, after that thread has
// stopped: the accept loop is woken by a connection of its own and ends
// before the listener closes, and each serving thread, which sees the stop
// within a wait slice, closes its own connection.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        const std::scoped_lock lock (mutex);
        stopping = true;
    }
    released.notify_all();

    {
        juce::StreamingSocket wake;
        if (! wake.connect ("127.0.0.1", port, 1000))
            listener.close();   // no way in: closing it under the accept is the last resort
        acceptThread.join();
    }
    listener.close();

    for (auto& t : connectionThreads)
        t.join();
}

std::string LoopbackHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string (port);
}

int LoopbackHttpServer::getHeldCount() const
{
    const std::scoped_lock lock (mutex);
    return heldCount;
}

int LoopbackHttpServer::getOpenCount() const
{
    const std::scoped_lock lock (mutex);
    return static_cast<int> (openSockets.size());
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const std::scoped_lock lock (mutex);
    return requests;
}

void LoopbackHttpServer::releaseHeld()
{
    {
        const std::scoped_lock lock (mutex);
        heldReleased = true;
    }
    released.notify_all();
}

int LoopbackHttpServer::findClosedPort()
{
    juce::StreamingSocket probe;
    if (! probe.createListener (0, "127.0.0.1"))
        return 1;
    const auto freePort = probe.getBoundPort();
    probe.close();
    return freePort;
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping)
    {
        std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());
        if (socket == nullptr || stopping)
            break;

        ++connectionCount;
        const std::scoped_lock lock (mutex);
        openSockets.push_back (socket.get());
        connectionThreads.emplace_back ([this, s = socket.release()] { serve (std::unique_ptr<juce::StreamingSocket> (s)); });
    }
}

void LoopbackHttpServer::serve (std::unique_ptr<juce::StreamingSocket> socket)
{
    std::string buffer;
    Request request;

    const bool gotHead = readInto (*socket, buffer, [&] { return buffer.find ("\r\n\r\n") != std::string::npos; }, stopping);

    if (gotHead)
    {
        const auto headEnd = buffer.find ("\r\n\r\n");
        const auto head = buffer.substr (0, headEnd);
        buffer.erase (0, headEnd + 4);

        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart <= head.size())
        {
            const auto lineEnd = std::min (head.find ("\r\n", lineStart), head.size());
            const auto line = head.substr (lineStart, lineEnd - lineStart);
            if (first)
            {
                const auto space1 = line.find (' ');
                const auto space2 = line.find (' ', space1 + 1);
                request.method = line.substr (0, space1);
                request.path = line.substr (space1 + 1, space2 - space1 - 1);
                first = false;
            }
            else if (const auto colon = line.find (':'); colon != std::string::npos)
            {
                request.headers.emplace_back (trim (line.substr (0, colon)), trim (line.substr (colon + 1)));
            }
            lineStart = lineEnd + 2;
        }

        const auto lengths = request.headerValues ("Content-Length");
        const auto contentLength = lengths.empty() ? 0u : static_cast<std::size_t> (std::stoul (lengths.front()));

        const auto expect = request.headerValues ("Expect");
        if (! expect.empty() && lowerCase (expect.front()) == "100-continue")
            writeAll (*socket, "HTTP/1.1 100 Continue\r\n\r\n", stopping);

        readInto (*socket, buffer, [&] { return buffer.size() >= contentLength; }, stopping);
        request.body = buffer.substr (0, contentLength);
    }

    const auto reply = handler (request);
    {
        const std::scoped_lock lock (mutex);
        requests.push_back (request);
    }

    bool answer = gotHead && reply.action != Action::closeWithoutAnswer;

    if (answer && reply.action == Action::holdUntilReleased)
    {
        std::unique_lock lock (mutex);
        ++heldCount;
        released.wait (lock, [this] { return heldReleased || stopping.load(); });
        --heldCount;
        answer = ! stopping;
    }

    if (answer && reply.action == Action::endlessBody)
    {
        writeAll (*socket, "HTTP/1.1 " + std::to_string (reply.status) + " Test\r\n"
                           "Content-Type: application/json\r\n"
                           "Connection: close\r\n\r\n", stopping);
        writeUntilHungUp (*socket, reply.body.empty() ? std::string (4096, ' ') : reply.body, stopping);
    }
    else if (answer && reply.action == Action::trickleBody)
    {
        // The client keeps waiting for the rest: only its own abort (or this
        // server's end) closes the connection.
        if (writeAll (*socket, "HTTP/1.1 " + std::to_string (reply.status) + " Test\r\n"
                               "Content-Type: application/octet-stream\r\n"
                               "Content-Length: 1073741824\r\n"
                               "Connection: close\r\n\r\n", stopping))
        {
            while (writeAll (*socket, "x", stopping))
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }
    else if (answer)
    {
        const bool whole = reply.action == Action::answer || reply.action == Action::holdUntilReleased;
        const bool sent = writeAll (*socket, framed (reply, whole), stopping);
        if (sent && reply.action == Action::bodyCutThenSilent)
            waitUntilHungUp (*socket, stopping);
        if (sent && reply.action == Action::bodyCutThenReset)
            resetConnection (*socket);
    }

    const std::scoped_lock lock (mutex);
    openSockets.erase (std::remove (openSockets.begin(), openSockets.end(), socket.get()), openSockets.end());
    socket->close();
}
} // namespace backendtests
