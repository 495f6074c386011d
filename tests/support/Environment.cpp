/*
 * Sets environment variables through each platform's own call, and detects Wine by looking up
 * wine_get_version, which Wine's ntdll exports and Windows' does not.
 */
#include "Environment.h"

#include <cstdlib>

namespace testsupport
{
void setEnvironment (const char* name, const juce::String& value)
{
   #if JUCE_WINDOWS
    _putenv_s (name, value.toRawUTF8());
   #else
    setenv (name, value.toRawUTF8(), 1);
   #endif
}

bool runsUnderWine()
{
   #if JUCE_WINDOWS
    juce::DynamicLibrary ntdll;
    return ntdll.open ("ntdll.dll") && ntdll.getFunction ("wine_get_version") != nullptr;
   #else
    return false;
   #endif
}
} // namespace testsupport
