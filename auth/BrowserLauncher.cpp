#include "BrowserLauncher.h"
#include "ProgramBrowser.h"
#include "ShellApartment.h"

#include <juce_core/juce_core.h>

#include <mutex>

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

struct Replacement
{
    std::mutex mutex;
    BrowserLauncher launcher;
};

Replacement& replacement()
{
    static Replacement r;
    return r;
}

BrowserLauncher replacementNow()
{
    auto& r = replacement();
    const std::scoped_lock lock (r.mutex);
    return r.launcher;
}
} // namespace

bool openInBrowser (const std::string& url)
{
    // A copy: a launcher may replace itself while it runs.
    if (const auto launcher = replacementNow())
        return launcher (url);

    if (*demoBrowser != '\0')
        return programAsBrowser (demoBrowser) (url);

    const platform::ShellApartment apartment;
    return juce::URL (juce::String (url)).launchInDefaultBrowser();
}

void setBrowserLauncherForTesting (BrowserLauncher launcher)
{
    auto& r = replacement();
    const std::scoped_lock lock (r.mutex);
    r.launcher = std::move (launcher);
}
} // namespace auth
