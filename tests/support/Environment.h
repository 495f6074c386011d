#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Sets a variable of this process's environment, for the tests that point
    TEMP, HOME or D-Bus at folders of their own before anything reads them. */
void setEnvironment (const char* name, const juce::String& value);

/** True when this Windows program runs under Wine (the Windows lane), whose
    network layers differ from Windows' in ways a test must name; false on
    Windows itself and on Linux. */
bool runsUnderWine();
} // namespace testsupport
