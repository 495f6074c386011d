// A small VST3 host for tests and the local demo: loads the built bundle as
// a host does and exercises it, twice in one process, saying what it checked.

#include "Check.h"
#include "LoadedPlugin.h"
#include "PluginChecks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <path to Quillmere.vst3> [cycles]\n", argv[0]);
        return 2;
    }

    const std::string bundle = argv[1];
    const int cycles = argc > 2 ? std::max (1, std::atoi (argv[2])) : 2;

    try
    {
        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            std::printf ("testhost: cycle %d of %d\n", cycle, cycles);
            testhost::LoadedPlugin plugin (testhost::LoadedPlugin::moduleFileInBundle (bundle));
            testhost::checkFactory (plugin.getFactory());
            testhost::checkProcessorAndController (plugin.getFactory());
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
