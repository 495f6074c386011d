#pragma once

#include <functional>
#include <string>

namespace auth
{
/** Opens an address in the user's browser; false when that failed. */
using BrowserLauncher = std::function<bool (const std::string& url)>;

/** The one way the sign-in opens the browser: through the launcher set for
    tests, or else the system's default browser. Message thread. */
bool openInBrowser (const std::string& url);

/** Tests and the demo only: replaces the browser. An empty function restores
    the default browser. Message thread. */
void setBrowserLauncherForTesting (BrowserLauncher launcher);
} // namespace auth
