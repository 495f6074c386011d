#pragma once

#include <string>

namespace backend
{
/** Sends the warm-up GET on a short-lived thread of its own, which holds only
    its copy of the address and may outlive the client that asked for it.
    Any thread. */
void startWarmUpPing (const std::string& healthUrl);

/** Cancels the pings still running and waits for their threads. Called when
    the module is about to be unloaded: a thread left running there would run
    code that is no longer mapped. Any thread but a ping's own. */
void stopWarmUpPings() noexcept;
} // namespace backend
