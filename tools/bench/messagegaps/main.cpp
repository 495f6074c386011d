// How long the host's message thread is kept waiting while the editor does
// one thing a user asks of it: a 10 ms timer runs beside the editor on the
// message loop, and the gaps between its ticks are reported. One scenario,
// one run, one line; tools/bench/message_gaps.sh starts the stand-ins, runs
// each scenario several times and sums the runs up.
//
//   message_gap_bench sign-in [TOKEN_DELAY_MS]   (default 8000: under the provider's time-out)
//   message_gap_bench listing USER_ID            (the seeded user's provider id)
//   message_gap_bench upload FILE
//   message_gap_bench logout FILE
//
// QM_BACKEND_URL names the stand-in server; QM_BENCH_LOG_DIR, when set, is
// where the editor's log goes (else a temporary folder that goes at the end).
// Prints no token, code or grant.

#include "BenchProcess.h"
#include "Scenarios.h"
#include "StandinClient.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace messagegaps
{
namespace
{
int usage()
{
    std::fprintf (stderr, "usage: message_gap_bench sign-in [TOKEN_DELAY_MS] | listing USER_ID | upload FILE | logout FILE\n"
                          "       (QM_BACKEND_URL names the stand-in server)\n");
    return 2;
}

void print (const char* scenario, const ScenarioRun& run)
{
    const auto& f = run.figures;
    const auto outcome = juce::String (run.outcome).replaceCharacter (' ', '-');
    std::printf ("%-8s max_gap_ms=%.1f p99_ms=%.1f gaps_over_50ms=%d duration_s=%.2f ticks=%d outcome=%s\n",
                 scenario, f.maxGapMs, f.p99GapMs, f.gapsOver50Ms, f.durationS, f.gaps, outcome.toRawUTF8());
    std::fflush (stdout);

    // When each long gap began, in the log's own clock: the log lines around
    // it tell which call held the thread.
    for (const auto& gap : f.longGaps)
        std::fprintf (stderr, "%s: gap of %.1f ms from %s.%03d\n", scenario, gap.ms,
                      gap.began.formatted ("%H:%M:%S").toRawUTF8(), gap.began.getMilliseconds());
}
} // namespace
} // namespace messagegaps

int main (int argc, char** argv)
{
    using namespace messagegaps;

    if (argc < 2)
        return usage();
    const juce::String scenario (argv[1]);
    const juce::String argument (argc > 2 ? argv[2] : "");

    const auto backendUrl = StandinClient::backendUrl();
    if (backendUrl.empty())
        return usage();

    const auto logFolder = juce::SystemStats::getEnvironmentVariable ("QM_BENCH_LOG_DIR", {});
    BenchProcess process (backendUrl, logFolder.isNotEmpty() ? juce::File (logFolder) : juce::File());

    ScenarioRun run;
    {
        TickGaps ticks;
        if (scenario == "sign-in")
            run = signIn (ticks, argument.isNotEmpty() ? argument.getIntValue() : 8000);
        else if (scenario == "listing" && argument.isNotEmpty())
            run = listing (ticks, argument.toStdString());
        else if ((scenario == "upload" || scenario == "logout") && juce::File (argument).existsAsFile())
            run = scenario == "upload" ? upload (ticks, juce::File (argument))
                                       : logoutDuringCacheCopy (ticks, juce::File (argument));
        else
            return usage();
    }

    print (scenario.toRawUTF8(), run);
    return run.figures.finished ? 0 : 1;
}
