// Logout while a drag-out's fetched file is being copied into the drag cache:
// the logout clears the cache, which the copy holds while it runs.

#include "Scenarios.h"

#include "BenchEditor.h"
#include "DragCache.h"
#include "PageReach.h"

#include <optional>

namespace messagegaps
{
ScenarioRun logoutDuringCacheCopy (TickGaps& ticks, const juce::File& file)
{
    StandinClient standin;
    startSessionAs (standin, freshUserId ("logout"));

    // A cache of the benchmark's own in a temporary folder, cleared at
    // logout (its default setting).
    testsupport::TempFolder cacheRoot;
    const auto cacheFolder = cacheRoot.root.getChildFile ("cache");
    cacheFolder.createDirectory();
    DragCache cache (cacheFolder);

    BenchEditor editor ([&cache] (SessionEnvironment& environment) { environment.dragCacheOverride = &cache; });
    if (! testsupport::pumpUntil ([&] { return editor.filesPageSettled(); }, std::chrono::seconds (60))
        || editor.personalRowsShown() != ScopeRows::listed)
        return { {}, "the Files page did not show" };

    auto* logout = logoutButtonOf (*filesPageOf (*editor));
    if (logout == nullptr)
        return { {}, "no Logout button" };

    const auto key = DragCache::makeKey ("bench-user", "personal", {}, "takes/" + file.getFileName().toStdString());
    std::optional<DragCacheCopy> copy;
    bool clicked = false, endedBeforeClick = false;

    ScenarioRun run;
    run.figures = ticks.measure ([&] { copy.emplace (cache, key, file); },
                                 [&]
                                 {
                                     // The user clicks once the copy is under way.
                                     if (! clicked && copy->isUnderWay())
                                     {
                                         endedBeforeClick = copy->hasEnded();
                                         logout->triggerClick();
                                         clicked = true;
                                     }
                                     return clicked && editor.showsSignInButtons();
                                 },
                                 std::chrono::minutes (5));
    run.outcome = ! clicked ? "copy-never-started"
                : ! run.figures.finished ? "timed-out"
                : endedBeforeClick ? "signed-out-after-the-copy"
                : "signed-out";

    // Outside the window: the copy runs to its end before its cache goes.
    testsupport::pumpUntil ([&] { return copy->hasEnded(); }, std::chrono::minutes (5));
    return run;
}
} // namespace messagegaps
