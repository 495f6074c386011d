#include "BrowserLauncher.h"

#include <juce_core/juce_core.h>

namespace auth
{
namespace
{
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

    return juce::URL (juce::String (url)).launchInDefaultBrowser();
}

void setBrowserLauncherForTesting (BrowserLauncher launcher)
{
    replacement() = std::move (launcher);
}
} // namespace auth
