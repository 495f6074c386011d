#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A fresh folder under the system's temporary directory, deleted with
    everything in it when this object goes. The folder itself is not created:
    some tests check that the code under test creates it. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();

    const juce::File root;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
/** Writes `bytes` pseudo-random bytes (the same for the same seed) into the
    file, replacing what it held, a megabyte at a time; returns the file. */
juce::File writeRandomFile (const juce::File& file, std::int64_t bytes, std::int64_t seed = 1);
} // namespace testsupport
