#include "JuceEnvironment.h"

#include "ModuleThreadsDrain.h"

#if ! JUCE_WINDOWS
 #include <X11/Xlib.h>

 #include <cstdio>
#endif

namespace testsupport
{
#if ! JUCE_WINDOWS
namespace
{
// Xlib's default handler ends the process on any protocol error. Without a
// window manager on the test display, JUCE's windows ask for properties that
// only a window manager creates; hosts install a handler that lets such
// errors pass, and so do the tests.
int ignoreXError (Display*, XErrorEvent* error)
{
    std::fprintf (stderr, "X error ignored: code %d, request %d\n", error->error_code, error->request_code);
    return 0;
}
} // namespace
#endif

void JuceEnvironment::SetUp()
{
   #if ! JUCE_WINDOWS
    XInitThreads();
    XSetErrorHandler (ignoreXError);
   #endif

    gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void JuceEnvironment::TearDown()
{
    // The module's threads end first: one still running would post to the
    // message queue while the framework takes it down.
    drainModuleThreads();
    gui.reset();
}
} // namespace testsupport
