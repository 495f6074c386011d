#include "WarmUpPing.h"

#include "Logger.h"
#include "ModuleThreads.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace backend
{
namespace
{
constexpr int warmUpTimeoutMs = 30000;
constexpr int warmUpMaxRedirects = 5;

/** What a ping's thread shares with whoever stops it. Both fields only
    under the mutex: the stream is on the ping thread's stack and must not be
    reached once that thread has taken it off. */
class PingControl
{
public:
    /** False when the ping was stopped already: do not connect. */
    bool attach (juce::WebInputStream& stream)
    {
        const std::scoped_lock lock (mutex);
        if (stopped)
            return false;
        current = &stream;
        return true;
    }

    void detach()
    {
        const std::scoped_lock lock (mutex);
        current = nullptr;
    }

    void stop()
    {
        const std::scoped_lock lock (mutex);
        stopped = true;
        if (current != nullptr)
            current->cancel();
    }

private:
    std::mutex mutex;
    juce::WebInputStream* current = nullptr;
    bool stopped = false;
};

void runPing (PingControl& control, const std::string& healthUrl)
{
    bool connected = false;
    try
    {
        juce::WebInputStream stream (juce::URL::createWithoutParsing (juce::String::fromUTF8 (healthUrl.c_str())), false);
        stream.withConnectionTimeout (warmUpTimeoutMs).withNumRedirectsToFollow (warmUpMaxRedirects);

        if (control.attach (stream))
        {
            // Taken off before the stream dies, however connect() ends.
            const std::unique_ptr<PingControl, void (*) (PingControl*)> detachLater (&control, [] (PingControl* c) { c->detach(); });
            connected = stream.connect (nullptr) && stream.getStatusCode() != 0;
        }
    }
    catch (...)
    {
        connected = false;
    }

    try
    {
        Logger::getInstance().info (std::string ("Warm-up ping ") + (connected ? "completed" : "failed (non-critical)"));
    }
    catch (...)
    {
    }
}
} // namespace

void startWarmUpPing (const std::string& healthUrl)
{
    auto control = std::make_shared<PingControl>();
    ModuleThreads::getInstance().start ([control, url = healthUrl] { runPing (*control, url); },
                                        [control] { control->stop(); });
}
} // namespace backend
