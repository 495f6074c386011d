#include "BrowserLauncher.h"
#include "ProgramBrowser.h"

#include <juce_core/juce_core.h>

namespace auth
{
namespace
{
// Demo builds name a program that plays the browser against the stand-ins;
// every other build opens the user's default browser.
#if defined (QM_DEMO_BROWSER)
constexpr const char* demoBrowser = QM_DEMO_BROWSER;
#else
constexpr const char* demoBrowser = "";
#endif

BrowserLauncher& replacement()
{
    static BrowserLauncher launcher;
    return launcher;
}
} // namespace

bool openInBrowser (const std::string& url)
{
    // A copy: a launcher may replace itself while it runs.
    if (const auto launcher = replacement())
        return launcher (url);

    if (*demoBrowser != '\0')
        return programAsBrowser (demoBrowser) (url);

    return juce::URL (juce::String (url)).launchInDefaultBrowser();
}

void setBrowserLauncherForTesting (BrowserLauncher launcher)
{
    replacement() = std::move (launcher);
}
} // namespace auth
