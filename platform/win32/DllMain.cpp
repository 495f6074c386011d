// The DLL's own entry point. JUCE registers its window classes and finds its
// resources through the module handle; without this it would use the host
// executable's handle, and every window class would belong to the host.

#include <juce_core/juce_core.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain (HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        juce::Process::setCurrentModuleInstanceHandle (instance);
    return TRUE;
}
