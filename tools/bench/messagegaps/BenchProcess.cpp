#include "BenchProcess.h"

#include "BackendBaseUrl.h"
#include "Environment.h"
#include "ModuleThreads.h"
#include "ProviderHosts.h"

#include <chrono>
#include <cstdio>

namespace messagegaps
{
BenchProcess::BenchProcess (const std::string& backendUrl, const juce::File& logFolder)
{
    using testsupport::setEnvironment;

    temp.root.getChildFile ("home").createDirectory();   // makes the root too
    setEnvironment ("HOME", temp.root.getChildFile ("home").getFullPathName());
    setEnvironment ("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + temp.root.getChildFile ("no-bus").getFullPathName());

    const auto logs = logFolder == juce::File() ? temp.root : logFolder;
    logs.createDirectory();
    setEnvironment ("TEMP", logs.getFullPathName());

    backend::setBaseUrlForTesting (backendUrl);
    auth::setProviderBaseUrlForTesting (backendUrl);

    gui.SetUp();
}

BenchProcess::~BenchProcess()
{
    // Requests of the editor that is gone may still run on the module's
    // threads; they must not outlive the statics they use.
    if (const auto letGo = backend::ModuleThreads::getInstance().drain (std::chrono::seconds (20)); letGo != 0)
        std::fprintf (stderr, "message_gap_bench: %d module threads did not end\n", letGo);

    gui.TearDown();
}
} // namespace messagegaps
