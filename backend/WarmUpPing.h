#pragma once

#include <string>

namespace backend
{
/** Sends the warm-up GET on a short-lived thread of its own, which holds only
    its copy of the address and may outlive the client that asked for it. The
    thread is one of the ModuleThreads: the module's unload aborts its
    connection and waits for it. Any thread. */
void startWarmUpPing (const std::string& healthUrl);
} // namespace backend
