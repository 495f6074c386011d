#include "CallbackServer.h"

#include "CallbackRequest.h"
#include "CallbackVerdict.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "LoopbackListener.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace auth
{
/** Every server of the process, for stopAllCallbackServers(). The server
    threads never take this lock, so it may be held while they are joined. */
struct CallbackServerRegistry
{
    std::mutex mutex;
    std::vector<CallbackServer*> servers;
    std::uint64_t lastGeneration = 0;
};

namespace
{
using Clock = std::chrono::steady_clock;

// How long any one wait of the server thread lasts before it looks at its stop
// flag again: stop() returns within about this long, whatever a client does.
constexpr int stopCheckSliceMs = 100;
// All the time one connection gets, from its accept to its close: reading the
// request, answering it and waiting for the peer to close. The server serves
// one connection at a time, so a client that sends nothing, or a byte now and
// then, holds up the browser's real redirect, queued behind it, no longer.
constexpr auto connectionLimit = std::chrono::milliseconds (2000);
// Of that, how long the answered peer gets to close first (a browser closes at
// once); the result is handed over only after it.
constexpr auto closeWaitLimit = std::chrono::milliseconds (500);
// How long a new server waits for an older one of this process to let go of the port.
constexpr auto takeOverLimit = std::chrono::milliseconds (2000);

/** The process's one registry: held by this static and by every server. */
const std::shared_ptr<CallbackServerRegistry>& processRegistry()
{
    static const auto instance = std::make_shared<CallbackServerRegistry>();
    return instance;
}

// The generation of the newest server on a fixed port, and how many servers of
// this process listen on one right now.
std::atomic<std::uint64_t> newestFixedPortGeneration { 0 };
std::atomic<int> fixedPortListeners { 0 };

std::string describe (platform::ListenError error)
{
    switch (error)
    {
        case platform::ListenError::none:                     return "no error";
        case platform::ListenError::socketLibraryUnavailable: return "the socket library did not start";
        case platform::ListenError::socketFailed:             return "no socket could be created";
        case platform::ListenError::portInUse:                return "the port is in use by another program";
        case platform::ListenError::bindFailed:               return "the port could not be bound";
        case platform::ListenError::listenFailed:             return "the socket could not listen";
    }
    return "unknown error";
}

/** Counts a listener on a fixed port for as long as it is open. */
struct FixedPortClaim
{
    explicit FixedPortClaim (bool counted) : counted (counted) { if (counted) ++fixedPortListeners; }
    ~FixedPortClaim() { if (counted) --fixedPortListeners; }
    const bool counted;
};

// The next wait on a connection: up to the deadline, one stop-check slice at most.
int nextWaitMs (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return static_cast<int> (std::clamp<long long> (left, 0, stopCheckSliceMs));
}

// Reads one request head, at most maxCallbackRequestBytes and one byte more,
// until the deadline or a stop. Each piece is searched for the head's end only
// where it came in, so a client sending one byte at a time costs linear time.
std::string readRequestHead (platform::LoopbackConnection& connection, Clock::time_point deadline,
                             const std::atomic<bool>& stopRequested)
{
    std::string received;
    char buffer[2048];

    while (received.size() <= maxCallbackRequestBytes && ! stopRequested)
    {
        const auto wait = nextWaitMs (deadline);
        if (wait <= 0)
            break;

        const auto room = std::min (sizeof (buffer), maxCallbackRequestBytes + 1 - received.size());
        const auto count = connection.read (buffer, room, wait);
        if (count == platform::LoopbackConnection::readTimedOut)
            continue;
        if (count <= 0)
            break;

        const auto searchFrom = received.size() < 3 ? 0 : received.size() - 3;
        received.append (buffer, static_cast<std::size_t> (count));
        if (hasCompleteRequestHead (std::string_view (received).substr (searchFrom)))
            break;
    }
    return received;
}

// Waits for the answered peer to close, until the deadline or a stop.
void awaitPeerClose (platform::LoopbackConnection& connection, Clock::time_point deadline,
                     const std::atomic<bool>& stopRequested)
{
    while (! stopRequested)
    {
        const auto wait = nextWaitMs (deadline);
        if (connection.finish (wait) || wait <= 0)
            return;
    }
}
} // namespace

CallbackServer::CallbackServer (Settings s, ResultHandler handler)
    : settings (std::move (s)),
      onResult (std::move (handler)),
      registry (processRegistry())
{
    {
        const std::scoped_lock lock (registry->mutex);
        registry->servers.push_back (this);
        generation = ++registry->lastGeneration;
    }
    if (settings.port != 0)
        newestFixedPortGeneration = generation;

    try
    {
        thread = std::thread ([this] { run(); });
    }
    catch (const std::exception&)
    {
        Logger::getInstance().error ("Failed to start the OAuth callback server thread");
        markReady (0);
        deliver ({ {}, "Could not start the sign-in. Please try again." });
    }
}

CallbackServer::~CallbackServer()
{
    {
        const std::scoped_lock lock (registry->mutex);
        auto& servers = registry->servers;
        servers.erase (std::remove (servers.begin(), servers.end(), this), servers.end());
    }
    stop();
}

void CallbackServer::stop() noexcept
{
    stopRequested = true;

    const std::scoped_lock lock (joinMutex);
    if (thread.joinable())
        thread.join();
}

bool CallbackServer::waitUntilListening (std::chrono::milliseconds limit)
{
    std::unique_lock lock (readyMutex);
    readyChanged.wait_for (lock, limit, [this] { return listeningPort != 0 || finished; });
    return listeningPort != 0;
}

void CallbackServer::markReady (std::uint16_t port) noexcept
{
    {
        const std::scoped_lock lock (readyMutex);
        if (port != 0)
            listeningPort = port;
        else
            finished = true;
    }
    readyChanged.notify_all();
}

bool CallbackServer::isDisplaced() const noexcept
{
    return settings.port != 0 && newestFixedPortGeneration != generation;
}

void CallbackServer::deliver (const CallbackServerResult& result)
{
    if (! stopRequested && onResult)
        onResult (result);
}

void CallbackServer::run() noexcept
{
    try
    {
        serve();
    }
    catch (...)
    {
        Logger::getInstance().error (settings.logName + " callback server failed unexpectedly");
        try
        {
            deliver ({ {}, "The sign-in failed unexpectedly. Please try again." });
        }
        catch (...)
        {
        }
    }
    markReady (0);
}

void CallbackServer::serve()
{
    auto& log = Logger::getInstance();
    log.info (settings.logName + " callback server thread started");

    platform::ListenError error = platform::ListenError::none;
    auto listener = platform::LoopbackListener::open (settings.port, error);

    // An older sign-in of this process may still be letting go of the port.
    const auto takeOverUntil = Clock::now() + takeOverLimit;
    while (listener == nullptr && error == platform::ListenError::portInUse && fixedPortListeners > 0
           && ! stopRequested && Clock::now() < takeOverUntil)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        listener = platform::LoopbackListener::open (settings.port, error);
    }

    if (listener == nullptr)
    {
        const auto port = std::to_string (settings.port);
        log.error ("Failed to bind socket to port " + port + ": " + describe (error));
        deliver ({ {}, error == platform::ListenError::portInUse
                           ? portInUseMessage (settings.port)
                           : "Could not start the sign-in: " + describe (error) + "." });
        return;
    }

    const FixedPortClaim claim (settings.port != 0);
    markReady (listener->getPort());
    log.info ("HTTP server listening on port " + std::to_string (listener->getPort()));

    const auto deadline = Clock::now() + settings.waitLimit;
    for (;;)
    {
        if (stopRequested)
        {
            log.info ("OAuth callback server stopped");
            return;
        }
        if (isDisplaced())
        {
            log.info (settings.logName + " callback server handed the port to a newer sign-in");
            return;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
        {
            log.warn ("OAuth accept timed out after " + std::to_string (settings.waitLimit.count() / 1000) + "s");
            deliver ({ {}, "Authentication timed out. Please try again." });
            return;
        }

        const auto connection = listener->accept (static_cast<int> (std::min<long long> (left, stopCheckSliceMs)));
        if (connection == nullptr)
            continue;

        const auto connectionDeadline = Clock::now() + connectionLimit;
        const auto head = readRequestHead (*connection, connectionDeadline, stopRequested);
        if (stopRequested)
            continue;

        const auto verdict = judgeCallback (parseCallbackRequest (head), settings.expectedState);

        // A few kilobytes, which the connection's send buffer takes whole: the
        // write never waits on the peer.
        const auto reply = buildResultReply (verdict.page, verdict.badRequest);
        connection->writeAll (reply.data(), reply.size());
        awaitPeerClose (*connection, std::min (connectionDeadline, Clock::now() + closeWaitLimit), stopRequested);

        switch (verdict.kind)
        {
            case CallbackVerdict::Kind::turnedAway:
                log.warn (settings.logName + " callback server turned a request away (" + verdict.reason + ")");
                continue;

            case CallbackVerdict::Kind::code:
                log.info (settings.logName + " callback received an authorization code");
                deliver ({ verdict.code, {} });
                return;

            case CallbackVerdict::Kind::error:
            case CallbackVerdict::Kind::unusable:
                log.error (settings.logName + " callback error: " + redactForLog (verdict.errorMessage));
                deliver ({ {}, verdict.errorMessage });
                return;
        }
    }
}

std::string portInUseMessage (std::uint16_t port)
{
    return "Could not start the sign-in: port " + std::to_string (port)
         + " is in use by another program. Close it and try again.";
}

void stopAllCallbackServers() noexcept
{
    auto& r = *processRegistry();
    const std::scoped_lock lock (r.mutex);
    for (auto* server : r.servers)
        server->stop();
}
} // namespace auth
