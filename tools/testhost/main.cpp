// A small VST3 host for tests and the local demo: loads the built bundle as
// a host does and exercises it, twice in one process, saying what it checked.
//
//   quillmere-testhost BUNDLE [CYCLES] [--window SCREENSHOT_DIR] [--benchmark RUNS] [--show SECONDS]
//                      [--tour TIMEOUT_SECONDS] [--unload-in-flight HOLD_MS]
//                      [--unload-during-refresh HOLD_MS --refresh-answer during|after]
//
// --window also opens the editor in a real window of the host's own in every
// cycle and saves screenshots there; --benchmark adds that many warm editor
// openings and prints their median time to first paint; --show opens one
// signed-out editor for a person to look at instead of running the checks
// (0 seconds: until the window is closed); --tour, the demo without a
// display, signs that editor in with its Google button and saves a screenshot
// of each tab into the --window folder, failing when it takes longer than
// TIMEOUT_SECONDS (tools/run-demo.sh). --unload-in-flight instead unloads
// the module while a request the backend holds for HOLD_MS is in flight
// (tools/testhost/unload-in-flight.sh stages that hold); --unload-during-refresh
// unloads it while the stand-in provider holds an editor's token refresh for
// HOLD_MS, its answer coming during or after the unload
// (tools/testhost/unload-during-refresh.sh stages the stored sign-in).

#include "Check.h"
#include "EditorWindowChecks.h"
#include "LoadedPlugin.h"
#include "PluginChecks.h"
#include "UnloadChecks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct Arguments
{
    std::string bundle;
    int cycles = 2;
    bool window = false;
    testhost::EditorWindowOptions windowOptions;
    int unloadHoldMs = -1;
    int refreshHoldMs = -1;
    std::string refreshAnswer;
};

bool parse (int argc, char** argv, Arguments& args)
{
    if (argc < 2)
        return false;

    args.bundle = argv[1];
    int i = 2;
    if (i < argc && argv[i][0] != '-')
        args.cycles = std::max (1, std::atoi (argv[i++]));

    for (; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;

        if (option == "--window")
        {
            args.window = true;
            args.windowOptions.screenshotDir = argv[++i];
        }
        else if (option == "--benchmark")
        {
            args.windowOptions.benchmarkRuns = std::max (0, std::atoi (argv[++i]));
        }
        else if (option == "--unload-in-flight")
        {
            args.unloadHoldMs = std::max (0, std::atoi (argv[++i]));
        }
        else if (option == "--unload-during-refresh")
        {
            args.refreshHoldMs = std::max (0, std::atoi (argv[++i]));
        }
        else if (option == "--refresh-answer")
        {
            args.refreshAnswer = argv[++i];
            if (args.refreshAnswer != "during" && args.refreshAnswer != "after")
                return false;
        }
        else if (option == "--tour")
        {
            args.window = true;
            args.windowOptions.tourSeconds = std::max (1, std::atoi (argv[++i]));
        }
        else if (option == "--show")
        {
            args.window = true;
            args.windowOptions.showSeconds = std::max (0, std::atoi (argv[++i]));
        }
        else
        {
            return false;
        }
    }
    return args.refreshHoldMs < 0 || ! args.refreshAnswer.empty();
}
} // namespace

int main (int argc, char** argv)
{
    Arguments args;
    if (! parse (argc, argv, args))
    {
        std::fprintf (stderr, "usage: %s <path to Quillmere.vst3> [cycles] [--window <screenshot dir>] "
                              "[--benchmark <runs>] [--show <seconds>] [--tour <timeout seconds>] "
                              "[--unload-in-flight <hold ms>] "
                              "[--unload-during-refresh <hold ms> --refresh-answer during|after]\n", argv[0]);
        return 2;
    }

    try
    {
        for (int cycle = 1; cycle <= args.cycles; ++cycle)
        {
            std::printf ("testhost: cycle %d of %d\n", cycle, args.cycles);
            if (args.refreshHoldMs >= 0)
            {
                testhost::checkUnloadDuringRefresh (testhost::LoadedPlugin::moduleFileInBundle (args.bundle),
                                                    args.refreshHoldMs, args.refreshAnswer == "during");
                continue;
            }
            if (args.unloadHoldMs >= 0)
            {
                testhost::checkUnloadWithRequestInFlight (testhost::LoadedPlugin::moduleFileInBundle (args.bundle),
                                                          args.unloadHoldMs);
                continue;
            }

            testhost::LoadedPlugin plugin (testhost::LoadedPlugin::moduleFileInBundle (args.bundle));

            if (args.windowOptions.isDemo())
            {
                testhost::checkEditorInWindow (plugin.getFactory(), args.windowOptions);
                continue;
            }

            testhost::checkFactory (plugin.getFactory());
            testhost::checkProcessorAndController (plugin.getFactory());
            if (args.window)
                testhost::checkEditorInWindow (plugin.getFactory(), args.windowOptions);
        }
    }
    catch (const testhost::CheckFailed& failure)
    {
        std::fprintf (stderr, "testhost: FAILED: %s\n", failure.what());
        return 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "testhost: FAILED with exception: %s\n", e.what());
        return 1;
    }

    std::printf ("testhost: all checks passed\n");
    return 0;
}
