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
    startSessionAs (standin, seededUserId);

    BenchEditor editor;
    const auto shown = [&]
    {
        auto* page = filesPageOf (*editor);
        return page != nullptr && editor.showsPages() && personalRows (*page) != ScopeRows::loading;
    };

    ScenarioRun run;
    // The session starts on the editor's first message: the loop that runs
    // the messages is the measurement's.
    run.figures = ticks.measure ([] {}, shown, std::chrono::minutes (5));
    if (! run.figures.finished)
        run.outcome = "timed-out";
    else
        run.outcome = personalRows (*filesPageOf (*editor)) == ScopeRows::listed ? "listed" : "failed";
    return run;
}
} // namespace messagegaps
