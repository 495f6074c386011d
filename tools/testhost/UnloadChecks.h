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
} // namespace testhost
