#pragma once

namespace platform
{
/** Keeps the module that holds this code mapped until the process ends, even
    after the host unloads it. For a thread of ours that could not be stopped
    before the unload: it may go on running our code without crashing the
    host. False if the OS refused. Any thread, but not from inside the OS's
    unload notification. */
bool keepThisModuleLoaded() noexcept;
} // namespace platform
