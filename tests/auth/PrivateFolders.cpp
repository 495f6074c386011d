// Every auth test process logs into a folder of its own, so tests that run in
// parallel never see each other's lines, and on Linux its application-data
// folder moves there as well, so no test writes into the user's own.

#include "Environment.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
using testsupport::setEnvironment;

/** Points TEMP, where the Logger writes, at a new folder before the first line
    is logged, and removes it when the process ends, after the Logger. */
struct PrivateFolders
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quillmere-auth-tests-" + juce::Uuid().toString());

    PrivateFolders()
    {
        folder.createDirectory();
        setEnvironment ("TEMP", folder.getFullPathName());
       #if JUCE_LINUX
        const auto home = folder.getChildFile ("home");
        home.createDirectory();
        setEnvironment ("HOME", home.getFullPathName());
       #endif
    }

    ~PrivateFolders() { folder.deleteRecursively(); }
};

const PrivateFolders privateFolders;
} // namespace
