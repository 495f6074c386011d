#pragma once

#include "JuceEnvironment.h"
#include "TempFolder.h"

#include <string>

/** The process around the benchmark's editor, set up before anything reads
    it: a home folder of its own (no settings or sign-in of whoever runs it
    are read or left), an unreachable D-Bus session (credential look-ups fail
    at once), the log in logFolder (else in the temporary folder), the
    stand-ins' address for the backend and the providers, and the GUI
    framework. At the end the module's threads are drained as the module's
    exit does. Message thread. */
namespace messagegaps
{
class BenchProcess
{
public:
    BenchProcess (const std::string& backendUrl, const juce::File& logFolder);
    ~BenchProcess();

private:
    testsupport::TempFolder temp;
    testsupport::JuceEnvironment gui;

    JUCE_DECLARE_NON_COPYABLE (BenchProcess)
};
} // namespace messagegaps
