// A large file dropped on the signed-in editor, as the host delivers a drop.

#include "Scenarios.h"

#include "BenchEditor.h"
#include "PageReach.h"

namespace messagegaps
{
ScenarioRun upload (TickGaps& ticks, const juce::File& file)
{
    StandinClient standin;
    if (const auto reply = standin.post ("/__test/configure", R"({"quotaMB":1048576,"usageFromBlobs":true})"); reply.status != 200)
        return { {}, "stand-in refused the quota (" + std::to_string (reply.status) + ")" };
    // A user of its own: its scope is empty, so the upload meets no name it
    // would have to ask about.
    startSessionAs (standin, freshUserId ("upload"));

    BenchEditor editor;
    if (! testsupport::pumpUntil ([&] { return editor.filesPageSettled(); }, std::chrono::seconds (60))
        || editor.personalRowsShown() != ScopeRows::listed)
        return { {}, "the Files page did not show" };

    const juce::StringArray dropped { file.getFullPathName() };
    const auto boxesBefore = editor.roots.dialogs->shown.size();
    ScenarioRun run;
    run.figures = ticks.measure ([&]
                                 {
                                     if (editor->isInterestedInFileDrag (dropped))
                                         editor->filesDropped (dropped, 100, 100);
                                 },
                                 [&] { return editor.roots.dialogs->shown.size() > boxesBefore; },
                                 std::chrono::minutes (10));
    run.outcome = run.figures.finished ? editor.lastBoxTitle() : "timed-out";
    return run;
}
} // namespace messagegaps
