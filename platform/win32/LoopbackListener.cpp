/*
 * Opens a TCP listening socket on the IPv4 loopback address and hands out its incoming
 * connections. LoopbackListener::open starts the Winsock library, binds the socket exclusively,
 * listens and reads back the bound port. The listener then holds that library reference until its
 * destructor calls WSACleanup. accept waits for a pending connection and wraps the client socket
 * in a LoopbackConnection, which owns and closes it. A connection reads with a time-out and writes
 * until everything is sent; finish half-closes it and drains whatever the peer still sends.
 */
#include "LoopbackListener.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <new>

namespace platform
{
namespace
{
SOCKET nativeOf (std::intptr_t socket) noexcept { return static_cast<SOCKET> (socket); }

// Waits for the socket to become readable; false on a time-out or failure.
bool waitReadable (SOCKET s, int timeoutMs) noexcept
{
    fd_set readable;
    FD_ZERO (&readable);
    FD_SET (s, &readable);

    timeval wait {};
    wait.tv_sec = timeoutMs / 1000;
    wait.tv_usec = (timeoutMs % 1000) * 1000;

    // A negative timeoutMs passes no timeval, so select waits without limit; 2500 ms becomes
    // tv_sec 2 and tv_usec 500000. select returns 0 on a time-out and SOCKET_ERROR on failure, so
    // only a positive count means readable.
    return ::select (0, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &wait) > 0;
}

// Every listener keeps the socket library started for as long as it lives; the
// library counts its users, so this never stops it under another user's feet.
bool startSocketLibrary() noexcept
{
    WSADATA data {};
    return ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
}

// Sockets of a plug-in must not leak into processes the host starts.
void keepFromChildProcesses (SOCKET s) noexcept
{
    ::SetHandleInformation (reinterpret_cast<HANDLE> (s), HANDLE_FLAG_INHERIT, 0);
}
} // namespace

LoopbackConnection::LoopbackConnection (std::intptr_t nativeSocket) noexcept
    : socket (nativeSocket)
{
}

LoopbackConnection::~LoopbackConnection()
{
    ::closesocket (nativeOf (socket));
}

int LoopbackConnection::read (char* buffer, size_t size, int timeoutMs) noexcept
{
    if (! waitReadable (nativeOf (socket), timeoutMs))
        return readTimedOut;

    // The request is capped at 65536 bytes so it fits the int that recv takes. A return of 0 means
    // the peer has ended its sending, and it is passed back as is.
    const auto chunk = static_cast<int> (size > 65536 ? 65536 : size);
    const auto received = ::recv (nativeOf (socket), buffer, chunk, 0);
    return received == SOCKET_ERROR ? readFailed : received;
}

bool LoopbackConnection::writeAll (const char* data, size_t size) noexcept
{
    // send may accept fewer bytes than offered, so the loop advances by what it took. For example,
    // 100000 bytes go as 65536 and then 34464 when each send takes its whole chunk.
    while (size > 0)
    {
        const auto chunk = static_cast<int> (size > 65536 ? 65536 : size);
        const auto sent = ::send (nativeOf (socket), data, chunk, 0);
        if (sent == SOCKET_ERROR)
            return false;
        data += sent;
        size -= static_cast<size_t> (sent);
    }
    return true;
}

bool LoopbackConnection::finish (int timeoutMs) noexcept
{
    if (! sendingEnded)
    {
        ::shutdown (nativeOf (socket), SD_SEND);
        sendingEnded = true;
    }

    // One deadline for the whole call: a peer that sends a byte now and then
    // must not keep it reading.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds ((std::max) (0, timeoutMs));
    char discard[512];

    // Reads and discards until recv returns 0 (the peer closed its side) or fails; both give true.
    // A wait that ends without data gives false.
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        const auto wait = static_cast<int> ((std::max<long long>) (0, left));
        if (! waitReadable (nativeOf (socket), wait))
            return false;

        if (::recv (nativeOf (socket), discard, sizeof (discard), 0) <= 0)
            return true;
        // Once the deadline has passed, the zero wait only polls: data still arriving then is
        // discarded, and the call gives up with false rather than read on.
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
    ::closesocket (nativeOf (socket));
    ::WSACleanup();
}

std::unique_ptr<LoopbackListener> LoopbackListener::open (std::uint16_t port, ListenError& error) noexcept
{
    error = ListenError::none;

    if (! startSocketLibrary())
    {
        error = ListenError::socketLibraryUnavailable;
        return nullptr;
    }

    // Every failure after WSAStartup goes through here, so the library's user count drops again
    // and the socket is not left open.
    const auto fail = [&error] (SOCKET s, ListenError why) -> std::unique_ptr<LoopbackListener>
    {
        if (s != INVALID_SOCKET)
            ::closesocket (s);
        ::WSACleanup();
        error = why;
        return nullptr;
    };

    const SOCKET s = ::socket (AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return fail (s, ListenError::socketFailed);
    keepFromChildProcesses (s);

    // Without it another process could bind the same port with SO_REUSEADDR
    // and take the browser's redirect, code and all.
    BOOL exclusive = TRUE;
    if (::setsockopt (s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                      reinterpret_cast<const char*> (&exclusive), sizeof (exclusive)) != 0)
        return fail (s, ListenError::socketFailed);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::bind (s, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        const auto code = ::WSAGetLastError();
        return fail (s, code == WSAEADDRINUSE || code == WSAEACCES ? ListenError::portInUse : ListenError::bindFailed);
    }

    if (::listen (s, 8) != 0)
        return fail (s, ::WSAGetLastError() == WSAEADDRINUSE ? ListenError::portInUse : ListenError::listenFailed);

    sockaddr_in bound {};
    int length = sizeof (bound);
    // Reads the port actually bound, which is the system's choice when port 0 was asked for.
    if (::getsockname (s, reinterpret_cast<sockaddr*> (&bound), &length) != 0)
        return fail (s, ListenError::bindFailed);

    // From here the listener owns the socket and the library reference.
    std::unique_ptr<LoopbackListener> listener (
        new (std::nothrow) LoopbackListener (static_cast<std::intptr_t> (s), ntohs (bound.sin_port)));
    if (listener == nullptr)
        return fail (s, ListenError::socketFailed);
    return listener;
}

std::unique_ptr<LoopbackConnection> LoopbackListener::accept (int timeoutMs) noexcept
{
    // A listening socket turns readable when a connection is waiting, so the accept below does not
    // block. A null result stands alike for a time-out, a failure or a failed allocation.
    if (! waitReadable (nativeOf (socket), timeoutMs))
        return nullptr;

    const SOCKET client = ::accept (nativeOf (socket), nullptr, nullptr);
    if (client == INVALID_SOCKET)
        return nullptr;
    keepFromChildProcesses (client);

    std::unique_ptr<LoopbackConnection> connection (new (std::nothrow) LoopbackConnection (static_cast<std::intptr_t> (client)));
    if (connection == nullptr)
        ::closesocket (client);
    return connection;
}
} // namespace platform
