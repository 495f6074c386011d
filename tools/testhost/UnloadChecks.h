#pragma once

#include <string>

namespace testhost
{
/** Loads the module, opens an editor (whose warm-up ping the backend holds
    for holdMs), closes it and unloads the module while that request is still
    in flight. Checks that closing the editor and unloading each finish within
    a bound, then stays alive until the held answer has come: a thread of the
    module left running in unmapped code would crash the process there. */
void checkUnloadWithRequestInFlight (const std::string& moduleFile, int holdMs);

/** Loads the module and opens an editor in a window of the host's own over
    a stored credential whose token has expired (staged by
    tools/testhost/unload-during-refresh.sh), pumps the host's loop until the
    stand-in provider (QM_BACKEND_URL) has the editor's refresh request,
    which it holds for holdMs, then closes the editor and unloads the module
    without pumping again. Checks that the unload ends within its bound,
    that the refresh's answer came within (answerDuringUnload) or after the
    unload, as staged, and that another holder takes the credential's lock
    at once after it; then stays alive until the held answer has come. */
void checkUnloadDuringRefresh (const std::string& moduleFile, int holdMs, bool answerDuringUnload);
} // namespace testhost
