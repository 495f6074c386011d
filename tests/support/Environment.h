#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Sets a variable of this process's environment, for the tests that point
    TEMP, HOME or D-Bus at folders of their own before anything reads them. */
void setEnvironment (const char* name, const juce::String& value);
} // namespace testsupport
