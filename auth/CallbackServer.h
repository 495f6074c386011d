#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace auth
{
struct CallbackServerRegistry;

/** What a sign-in's callback server ends with: an authorization code, or the
    text the sign-in fails with. */
struct CallbackServerResult
{
    std::string code;           // non-empty for a code
    std::string errorMessage;   // non-empty for a failure
};

/** The one-sign-in HTTP server on 127.0.0.1 that the provider's browser
    redirect comes back to. It runs on a thread of its own from construction
    until it has a result, its wait has run out, or it is stopped.

    It answers every connection, one at a time, and keeps waiting until a
    request carries this sign-in's state: anything else (another path or
    method, a garbled, huge or stale request, a request of another sign-in)
    gets a 400 page and is forgotten. A connection gets two seconds in all,
    however slowly its client sends, so none can keep the real redirect out. The result goes to onResult on the server thread, exactly once,
    unless the server is stopped first; after stop() returns it never comes.

    A newer server of this process on a fixed port takes the port over: the
    older one ends without a result. (All sign-ins use the one callback port,
    so a sign-in with one provider ends the wait of another's.)

    Constructed, stopped and destroyed on one thread (the message thread). */
class CallbackServer
{
public:
    struct Settings
    {
        std::uint16_t port = 8080;                        // 0: any free port (tests)
        std::string expectedState;
        std::chrono::milliseconds waitLimit { 300000 };   // then "Authentication timed out..."
        std::string logName = "OAuth";                    // names the provider in log lines
    };

    using ResultHandler = std::function<void (const CallbackServerResult&)>;

    CallbackServer (Settings settings, ResultHandler onResult);

    /** Stops and joins the thread. */
    ~CallbackServer();

    /** Ends the wait without a result and joins the thread. Returns within
        about a tenth of a second, whatever a client connected to the server
        does. Safe to call more than once and from stopAllCallbackServers(). */
    void stop() noexcept;

    /** True once the thread has nothing more to do. */
    bool hasFinished() const noexcept { return finished; }

    /** The port it listens on, 0 until it listens. */
    std::uint16_t getListeningPort() const noexcept { return listeningPort; }

    /** Waits until the server listens or has finished, at most limit; true
        when it listens. The browser must not be sent here before that. */
    bool waitUntilListening (std::chrono::milliseconds limit);

private:
    void run() noexcept;
    void markReady (std::uint16_t port) noexcept;
    void serve();
    void deliver (const CallbackServerResult& result);
    bool isDisplaced() const noexcept;

    const Settings settings;
    const ResultHandler onResult;
    // Every server holds the process's list of servers: a shared provider's
    // server is destroyed after the module's other statics at unload, and
    // the list goes with the last of its holders.
    const std::shared_ptr<CallbackServerRegistry> registry;

    std::atomic<bool> stopRequested { false };
    std::atomic<bool> finished { false };
    std::atomic<std::uint16_t> listeningPort { 0 };
    std::uint64_t generation = 0;

    std::mutex readyMutex;
    std::condition_variable readyChanged;

    std::mutex joinMutex;
    std::thread thread;   // last: it starts once everything above exists

    CallbackServer (const CallbackServer&) = delete;
    CallbackServer& operator= (const CallbackServer&) = delete;
};

/** What a sign-in fails with when another program holds its callback port. */
std::string portInUseMessage (std::uint16_t port);

/** Stops and joins every callback server of the process. For module unload:
    call it before the loader lock is held (ExitDll, ModuleExit), since a
    thread cannot be joined under it. Message thread. */
void stopAllCallbackServers() noexcept;
} // namespace auth
