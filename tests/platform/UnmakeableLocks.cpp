/*
 * Makes lock names the system refuses to turn into a lock. On Windows it uses a unique prefix,
 * block() claims each full mutex name first with an event, and the destructor closes those events.
 * Elsewhere the prefix alone is too long for any file name.
 */
#include "UnmakeableLocks.h"

#include "CrossProcessLock.h"

#include <juce_core/juce_core.h>

#if defined (_WIN32)
 #include <windows.h>
#endif

namespace platformtest
{
UnmakeableLocks::UnmakeableLocks()
{
#if defined (_WIN32)
    // A fresh Uuid keeps each instance's names apart from every other instance and run.
    prefix = "unmakeable-" + juce::Uuid().toString().toStdString() + ".";
#else
    prefix = std::string (40000, 'x');
#endif
}

UnmakeableLocks::~UnmakeableLocks()
{
#if defined (_WIN32)
    for (auto* event : events)
        CloseHandle (event);
#endif
}

void UnmakeableLocks::block (const std::string& name)
{
#if defined (_WIN32)
    // The name the lock gives its mutex (platform/win32/CrossProcessLock.cpp).
    const juce::String mutexName ("Local\\com.quillmere.lock." + platform::crossProcessLockName (name));
    if (auto* event = CreateEventW (nullptr, TRUE, FALSE, mutexName.toWideCharPointer()))
        events.push_back (event);
#else
    (void) name;
#endif
}
} // namespace platformtest
