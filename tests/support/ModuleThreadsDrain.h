#pragma once

namespace testsupport
{
/** Stops and joins the module's threads still running (requests of clients a
    test has let go, which never wait for their answers) as the module's exit
    entry point does, and fails the running test program when one does not
    end within its bound. Call it while the GUI framework still runs: such a
    thread's last act is often to post to the message thread. */
void drainModuleThreads();
} // namespace testsupport
