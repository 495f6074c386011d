#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform
{
/** One accepted TCP connection on the loopback address, closed when destroyed.
    Used by one thread at a time; must not outlive its LoopbackListener. */
class LoopbackConnection
{
public:
    explicit LoopbackConnection (std::intptr_t nativeSocket) noexcept;
    ~LoopbackConnection();

    /** What read() returns when it read nothing. */
    static constexpr int readFailed = -1;
    static constexpr int readTimedOut = -2;

    /** Waits at most timeoutMs for data and reads up to size bytes. Returns the
        number read, 0 when the peer has closed, readTimedOut when nothing came
        in time, readFailed when the connection failed. */
    int read (char* buffer, size_t size, int timeoutMs) noexcept;

    /** Sends every byte. False when the connection failed. */
    bool writeAll (const char* data, size_t size) noexcept;

    /** Ends the sending side (on the first call) and waits for the peer to
        close first, so that the lingering end of the connection stays with
        the peer and the listening port is free to be bound again at once.
        What the peer still sends is discarded. timeoutMs bounds the whole
        call, however the peer trickles its bytes. True once the peer has
        closed or the connection failed; false when the time ran out first,
        and a later call waits on. */
    bool finish (int timeoutMs) noexcept;

private:
    std::intptr_t socket;
    bool sendingEnded = false;

    LoopbackConnection (const LoopbackConnection&) = delete;
    LoopbackConnection& operator= (const LoopbackConnection&) = delete;
};

/** Why a listener could not be opened. */
enum class ListenError
{
    none,
    socketLibraryUnavailable,   // Windows: the socket library did not start
    socketFailed,
    portInUse,                  // another socket, of this or any process, holds the port
    bindFailed,
    listenFailed
};

/** A TCP listening socket on 127.0.0.1 only: never on another interface.

    No other socket can share its port while it listens. On Windows it is
    bound with SO_EXCLUSIVEADDRUSE. On Linux it is bound with SO_REUSEADDR,
    which there only allows binding over connections that linger after their
    close; two sockets can never listen on the same port and address unless
    both ask for SO_REUSEPORT, which this one does not.

    Used by one thread at a time. Each listener starts and stops the platform's
    socket library for itself where the platform has one to start. */
class LoopbackListener
{
public:
    /** Listens on 127.0.0.1:port (0 picks a free port). Null and error set
        when that fails. */
    static std::unique_ptr<LoopbackListener> open (std::uint16_t port, ListenError& error) noexcept;

    ~LoopbackListener();

    /** The port actually bound. */
    std::uint16_t getPort() const noexcept { return port; }

    /** Waits at most timeoutMs for a connection. Null when none came in time
        or the accept failed. */
    std::unique_ptr<LoopbackConnection> accept (int timeoutMs) noexcept;

private:
    LoopbackListener (std::intptr_t nativeSocket, std::uint16_t boundPort) noexcept;

    std::intptr_t socket;
    std::uint16_t port;

    LoopbackListener (const LoopbackListener&) = delete;
    LoopbackListener& operator= (const LoopbackListener&) = delete;
};
} // namespace platform
