#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

namespace testhost
{
struct EditorWindowOptions
{
    /** Where the screenshots go; nothing is saved when empty. */
    std::string screenshotDir;

    /** Extra warm editor openings whose createView-to-first-paint times are
        reported as a median; 0 for none. */
    int benchmarkRuns = 0;

    /** Demo: opens one signed-out editor and keeps the window up for this
        many seconds (0: until the user closes it); negative runs the checks. */
    int showSeconds = -1;

    /** Demo without a display: signs the editor in with its Google button
        and saves a screenshot of each tab, failing after this many seconds;
        negative runs the checks. */
    int tourSeconds = -1;

    bool isDemo() const { return showSeconds >= 0 || tourSeconds >= 0; }
};

/** Opens the editor as a host does, in a real window of the host's own: in
    each theme, twice, it creates the view, attaches it to the window, waits
    for its first paint, saves and checks a screenshot, resizes it, removes it
    and releases it. Throws CheckFailed on the first failed expectation. */
void checkEditorInWindow (Steinberg::IPluginFactory& factory, const EditorWindowOptions& options);
} // namespace testhost
