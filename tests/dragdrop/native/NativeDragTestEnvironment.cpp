// What every test process here sets up before the GUI framework starts.

#include "Environment.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <X11/Xlib.h>
#endif

namespace
{
#if ! JUCE_WINDOWS
// Without a window manager (under Xvfb) the framework asks for properties by
// atoms only a window manager creates; Xlib's default handler would end the
// process on the error, a host's lets it pass, and so does this one.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
#endif

/** The log in a folder of the process's own, so that parallel test
    processes never read each other's lines; X errors let pass. */
class NativeDragTestEnvironment final : public testing::Environment
{
public:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("quillmere-native-drag-tests");
        folder.createDirectory();
        testsupport::setEnvironment ("TEMP", folder.getFullPathName());
       #if ! JUCE_WINDOWS
        XSetErrorHandler (ignoreXError);
       #endif
    }

    void TearDown() override { folder.deleteRecursively(); }

private:
    juce::File folder;
};

// Registered before main() adds the GUI framework's environment, so it runs first.
[[maybe_unused]] const auto* const environment = testing::AddGlobalTestEnvironment (new NativeDragTestEnvironment());
} // namespace
