#pragma once

#include "TickGaps.h"

#include <juce_core/juce_core.h>

#include <string>

/** The four things a user does that the benchmark times, each against the
    stand-ins the script started. Each builds its editor, waits without
    measuring until it is ready, then measures from the user's action until
    its work has finished. Message thread only. */
namespace messagegaps
{
struct ScenarioRun
{
    GapFigures figures;
    std::string outcome;   // how the work ended, in a word or two
};

/** Microsoft's sign-in through the demo's stand-in browser, with the stand-in
    provider's answer to the token request held back tokenDelayMs; until the
    pages show or the sign-in screen shows the failure. */
ScenarioRun signIn (TickGaps& ticks, int tokenDelayMs);

/** The session of the user whose personal scope the script seeded starts
    (as an editor opened after the sign-in does); until the Files page shows
    the scope's rows. */
ScenarioRun listing (TickGaps& ticks, const std::string& seededUserId);

/** file dropped on the signed-in editor; until the upload's closing message. */
ScenarioRun upload (TickGaps& ticks, const juce::File& file);

/** file stored into the drag cache on a thread of its own, and the Files
    page's Logout clicked while it is copied; until the sign-in screen shows. */
ScenarioRun logoutDuringCacheCopy (TickGaps& ticks, const juce::File& file);
} // namespace messagegaps
