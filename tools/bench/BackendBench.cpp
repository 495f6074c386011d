// Requests per second through BackendClient against a running backend (the
// local stand-in): all requests queued at once on the client's pool of four,
// then the same number one after another. Prints one line per mode.
//
//   backend_bench <base-url> <provider> <access-token> [requests]

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// Counts answers; done reaches the request count once each request has answered, either way.
struct Tally
{
    int ok = 0;
    int failed = 0;
    int done() const { return ok + failed; }
};

void sendOne (BackendClient& client, const std::string& provider, const std::string& token, Tally& tally)
{
    // Both callbacks capture tally by reference. main keeps each tally alive by pumping until
    // every request has answered.
    client.listProjects (provider, token,
                         [&tally] (const std::vector<BackendClient::ProjectSummary>&) { ++tally.ok; },
                         [&tally] (const BackendClient::ErrorResponse&) { ++tally.failed; });
}

void report (const char* mode, int requests, const Tally& tally, Clock::duration elapsed)
{
    const double seconds = std::chrono::duration<double> (elapsed).count();
    // The rate is requests over wall time: 200 requests in 2.5 s prints 80.0 requests/s. A zero
    // elapsed time prints 0 instead of dividing.
    std::printf ("%s: %d requests (%d failed) in %.3f s = %.1f requests/s\n",
                 mode, requests, tally.failed, seconds, seconds > 0 ? requests / seconds : 0.0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: %s <base-url> <provider> <access-token> [requests]\n", argv[0]);
        return 2;
    }

    const std::string provider = argv[2];
    const std::string token = argv[3];
    // A count below 1, or text atoi reads as 0, becomes 1. Without the argument the count is 200.
    const int requests = argc > 4 ? std::max (1, std::atoi (argv[4])) : 200;

    // Provides the JUCE message loop that pumpUntil runs while the benchmark waits.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Points requests at the given base URL before the client is created.
    backend::setBaseUrlForTesting (argv[1]);
    auto client = std::make_shared<BackendClient>();
    const auto limit = std::chrono::seconds (300);

    {
        Tally tally;
        const auto started = Clock::now();
        for (int i = 0; i < requests; ++i)
            sendOne (*client, provider, token, tally);
        // The timing includes the wait for the last answer. A run that passes 300 s exits with 1
        // and prints no line.
        if (! testsupport::pumpUntil ([&] { return tally.done() == requests; }, limit))
            return 1;
        report ("client, queued on its pool of 4", requests, tally, Clock::now() - started);
    }

    {
        Tally tally;
        const auto started = Clock::now();
        for (int i = 0; i < requests; ++i)
        {
            sendOne (*client, provider, token, tally);
            // Waits for this request's answer before sending the next, so at most one request is
            // in flight.
            if (! testsupport::pumpUntil ([&] { return tally.done() == i + 1; }, limit))
                return 1;
        }
        report ("client, one at a time", requests, tally, Clock::now() - started);
    }

    return 0;
}
