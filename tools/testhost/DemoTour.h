#pragma once

#include <string>

namespace testhost
{
class HostPlugFrame;
class HostWindow;

/** The demo without a display: in an editor that shows its sign-in screen,
    clicks the Google button, waits for the Files page to list the demo
    account's files, and saves a screenshot of the sign-in screen and of
    each tab (Files, Projects, Account, Options, About, switched by clicking
    the tab bar) into screenshotDir. Each screenshot is checked to show the
    editor's content, and read back once saved. Throws CheckFailed saying
    what it was waiting for when timeoutSeconds pass first. */
void tourSignedInEditor (HostWindow& window, const HostPlugFrame& frame, const std::string& screenshotDir,
                         int timeoutSeconds);
} // namespace testhost
