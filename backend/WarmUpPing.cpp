#include "WarmUpPing.h"

#include "Logger.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace backend
{
namespace
{
constexpr int warmUpTimeoutMs = 30000;
constexpr int maxRedirects = 5;

/** The pings under way. Created on the first ping, so it is destroyed before
    the Logger, and its destructor stops whatever still runs. */
class WarmUpPings
{
public:
    static WarmUpPings& getInstance()
    {
        static WarmUpPings instance;
        return instance;
    }

    void start (const std::string& healthUrl)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        joinFinishedLocked();

        auto ping = std::make_shared<Ping>();
        ping->thread = std::thread ([ping, url = healthUrl] { run (*ping, url); });
        pings.push_back (std::move (ping));
    }

    void stopAll() noexcept
    {
        std::vector<std::shared_ptr<Ping>> running;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            running.swap (pings);
            for (auto& ping : running)
            {
                const std::lock_guard<std::mutex> streamLock (ping->streamMutex);
                ping->cancelled = true;
                if (ping->stream != nullptr)
                    ping->stream->cancel();
            }
        }

        for (auto& ping : running)
            if (ping->thread.joinable())
                ping->thread.join();
    }

    ~WarmUpPings() { stopAll(); }

private:
    struct Ping
    {
        std::thread thread;
        std::mutex streamMutex;
        juce::WebInputStream* stream = nullptr;
        bool cancelled = false;
        std::atomic<bool> finished { false };
    };

    static void run (Ping& ping, const std::string& healthUrl)
    {
        try
        {
            juce::WebInputStream stream (juce::URL::createWithoutParsing (juce::String::fromUTF8 (healthUrl.c_str())), false);
            stream.withConnectionTimeout (warmUpTimeoutMs).withNumRedirectsToFollow (maxRedirects);

            bool connected = false;
            {
                const std::lock_guard<std::mutex> lock (ping.streamMutex);
                ping.stream = ping.cancelled ? nullptr : &stream;
            }
            if (! ping.cancelled)
                connected = stream.connect (nullptr) && stream.getStatusCode() != 0;

            {
                const std::lock_guard<std::mutex> lock (ping.streamMutex);
                ping.stream = nullptr;
            }

            Logger::getInstance().info (std::string ("Warm-up ping ") + (connected ? "completed" : "failed (non-critical)"));
        }
        catch (...)
        {
            Logger::getInstance().info ("Warm-up ping failed (non-critical)");
        }
        ping.finished = true;
    }

    void joinFinishedLocked()
    {
        for (auto it = pings.begin(); it != pings.end();)
        {
            if ((*it)->finished && (*it)->thread.joinable())
            {
                (*it)->thread.join();
                it = pings.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<Ping>> pings;
};
} // namespace

void startWarmUpPing (const std::string& healthUrl)
{
    WarmUpPings::getInstance().start (healthUrl);
}

void stopWarmUpPings() noexcept
{
    WarmUpPings::getInstance().stopAll();
}
} // namespace backend
