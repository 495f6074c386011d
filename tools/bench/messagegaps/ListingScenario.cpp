// A session start whose personal scope holds the seeded blobs: the editor
// initialises the user, shows the pages and lists the scope, as it does when
// it opens after a sign-in.

#include "Scenarios.h"

#include "BenchEditor.h"
#include "PageReach.h"

namespace messagegaps
{
ScenarioRun listing (TickGaps& ticks, const std::string& seededUserId)
{
    StandinClient standin;
    if (const auto reply = standin.post ("/__test/configure", R"({"usageFromBlobs":false})"); reply.status != 200)
        return { {}, "stand-in refused the setting (" + std::to_string (reply.status) + ")" };
    startSessionAs (standin, seededUserId);

    BenchEditor editor;
    ScenarioRun run;
    // The session starts on the editor's first message: the loop that runs
    // the messages is the measurement's.
    run.figures = ticks.measure ([] {}, [&] { return editor.filesPageSettled(); }, std::chrono::minutes (5));
    run.outcome = ! run.figures.finished ? "timed-out"
                : editor.sessionEnded() ? "session-failed"
                : editor.personalRowsShown() == ScopeRows::listed ? "listed" : "listing-failed";
    return run;
}
} // namespace messagegaps
