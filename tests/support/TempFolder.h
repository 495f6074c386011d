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

/** Makes file a file that is there but cannot be read, by root too: a link to
    a kernel file that takes writes only (a disk that fails a read, a file
    another process holds locked). Replacing it puts a plain file in place of
    the link, so a test sees whether a writer wrote over it. False where no
    such file can be made (outside Linux, or without sysfs): skip the case. */
bool makeUnreadableFile (const juce::File& file);
} // namespace testsupport
