/*
 * Serves TCP on the loopback address only. LoopbackListener::open binds and listens on 127.0.0.1.
 * accept waits up to a time-out for a client and wraps it in a LoopbackConnection. That connection
 * reads with a time-out, writes whole buffers and ends with finish, which half-closes and then
 * drains until the peer closes. Each object owns its descriptor as an intptr_t, casts it back to
 * int for every call and closes it when destroyed.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <new>

namespace platform
{
namespace
{
// Waits for the socket to become readable; false on a time-out or failure.
bool waitReadable (int fd, int timeoutMs) noexcept
{
    pollfd entry {};
    entry.fd = fd;
    entry.events = POLLIN;

    for (;;)
    {
        // With a negative time-out poll waits without limit; after a signal interrupts it, the
        // loop waits the full timeoutMs again.
        const auto ready = ::poll (&entry, 1, timeoutMs);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

void closeSocket (int fd) noexcept
{
    if (fd >= 0)
        ::close (fd);
}
} // namespace

LoopbackConnection::LoopbackConnection (std::intptr_t nativeSocket) noexcept
    : socket (nativeSocket)
{
}

LoopbackConnection::~LoopbackConnection()
{
    closeSocket (static_cast<int> (socket));
}

int LoopbackConnection::read (char* buffer, size_t size, int timeoutMs) noexcept
{
    const auto fd = static_cast<int> (socket);
    if (! waitReadable (fd, timeoutMs))
        return readTimedOut;

    for (;;)
    {
        // A return of 0 means the peer closed its side, and it reaches the caller as 0, apart from
        // the time-out and failure codes.
        const auto received = ::recv (fd, buffer, size, 0);
        if (received >= 0)
            return static_cast<int> (received);
        if (errno != EINTR)
            return readFailed;
    }
}

bool LoopbackConnection::writeAll (const char* data, size_t size) noexcept
{
    const auto fd = static_cast<int> (socket);
    while (size > 0)
    {
        // MSG_NOSIGNAL: a browser that has gone away must not raise SIGPIPE in the host.
        const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // send may take only part of the buffer; the loop moves past what went out until nothing
        // is left.
        data += sent;
        size -= static_cast<size_t> (sent);
    }
    return true;
}

bool LoopbackConnection::finish (int timeoutMs) noexcept
{
    const auto fd = static_cast<int> (socket);
    // sendingEnded keeps a second finish from calling shutdown again, though the draining below
    // still runs each time.
    if (! sendingEnded)
    {
        ::shutdown (fd, SHUT_WR);
        sendingEnded = true;
    }

    // One deadline for the whole call: a peer that sends a byte now and then
    // must not keep it reading.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    char discard[512];

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        // A negative timeoutMs, or a deadline already passed, gives a wait of 0, so poll only
        // checks. The call then ends on the first pass: true only if the peer has already closed.
        const auto wait = static_cast<int> (std::max<long long> (0, left));
        if (! waitReadable (fd, wait))
            return false;

        const auto received = ::recv (fd, discard, sizeof (discard), 0);
        // End of stream or a hard error means the peer is gone, which counts as finished; any
        // bytes it still sends are read and thrown away.
        if (received == 0 || (received < 0 && errno != EINTR))
            return true;
        if (wait == 0)
            return false;
    }
}

LoopbackListener::LoopbackListener (std::intptr_t nativeSocket, std::uint16_t boundPort) noexcept
    : socket (nativeSocket), port (boundPort)
{
}

LoopbackListener::~LoopbackListener()
{
    closeSocket (static_cast<int> (socket));
}

std::unique_ptr<LoopbackListener> LoopbackListener::open (std::uint16_t port, ListenError& error) noexcept
{
    error = ListenError::none;

    // SOCK_CLOEXEC keeps the descriptor out of any program this process starts with exec.
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
    {
        error = ListenError::socketFailed;
        return nullptr;
    }

    // Lets the port be bound again while connections of an earlier listener
    // linger; it does not let two sockets listen on it (see the header).
    const int on = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    // With port 0 the system picks a free port, which getsockname reads back below.
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        error = (errno == EADDRINUSE || errno == EACCES) ? ListenError::portInUse : ListenError::bindFailed;
        closeSocket (fd);
        return nullptr;
    }

    if (::listen (fd, 8) != 0)
    {
        error = errno == EADDRINUSE ? ListenError::portInUse : ListenError::listenFailed;
        closeSocket (fd);
        return nullptr;
    }

    sockaddr_in bound {};
    socklen_t length = sizeof (bound);
    if (::getsockname (fd, reinterpret_cast<sockaddr*> (&bound), &length) != 0)
    {
        error = ListenError::bindFailed;
        closeSocket (fd);
        return nullptr;
    }

    std::unique_ptr<LoopbackListener> listener (new (std::nothrow) LoopbackListener (fd, ntohs (bound.sin_port)));
    // No object took the descriptor, so it is closed here; the caller gets null with socketFailed.
    if (listener == nullptr)
    {
        error = ListenError::socketFailed;
        closeSocket (fd);
    }
    return listener;
}

std::unique_ptr<LoopbackConnection> LoopbackListener::accept (int timeoutMs) noexcept
{
    const auto fd = static_cast<int> (socket);
    // A time-out and a failed accept both return null, so the caller cannot tell them apart.
    if (! waitReadable (fd, timeoutMs))
        return nullptr;

    const int client = ::accept4 (fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return nullptr;

    std::unique_ptr<LoopbackConnection> connection (new (std::nothrow) LoopbackConnection (client));
    if (connection == nullptr)
        closeSocket (client);
    return connection;
}
} // namespace platform
