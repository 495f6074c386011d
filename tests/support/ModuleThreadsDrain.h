#pragma once

#include <chrono>

namespace testsupport
{
/** Stops and joins the module's threads still running (requests of clients a
    test has let go, which never wait for their answers) as the module's exit
    entry point does, and fails the running test program when one does not
    end within its bound. Call it while the GUI framework still runs: such a
    thread's last act is often to post to the message thread. */
void drainModuleThreads();

/** Waits until no more than tolerated module threads run (those known to be
    stuck already) and the messages they posted to the message thread have
    been delivered, up to bound, stopping nothing; returns how many threads
    still run then. On the message thread of a
    running framework the message loop runs meanwhile, so that a thread that
    waits for it ends too, and what the threads posted (and what that starts
    in turn) is delivered here. For the end of a case: what it started must
    not log, write or count in the next case's time. */
int waitForModuleWork (std::chrono::milliseconds bound, int tolerated = 0);
} // namespace testsupport
