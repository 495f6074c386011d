#pragma once

#include <functional>
#include <string>

namespace auth
{
/** Opens an address in the user's browser; false when that failed. */
using BrowserLauncher = std::function<bool (const std::string& url)>;

/** The one way the sign-in opens the browser: through the launcher set for
    tests, or else the system's default browser. It may take a while (the
    shell can wait for the browser to answer): the sign-in calls it on a
    thread of its own. Any thread. */
bool openInBrowser (const std::string& url);

/** Tests and the demo only: replaces the browser. An empty function restores
    the default browser. A launch already under way keeps the launcher it
    took. Any thread. */
void setBrowserLauncherForTesting (BrowserLauncher launcher);
} // namespace auth
