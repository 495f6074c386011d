#pragma once

#include <chrono>

/** The end of the session's work when the host unloads the module, from its
    exit entry point on the message thread, before the module's threads are
    drained. In order:
    - the providers' refresh answers that have come, or come by answersBy,
      are delivered and settled with the store (the rotated tokens saved)
      under the lock their read took;
    - every refresh still waiting for its provider is answered "not
      settled", and its lock goes;
    - the providers drop every completion still waiting;
    - the credentials' steps: the saves and removals still to run (a sign-in
      the user has, a sign-out or deletion the user asked for) run by
      stepsBy, a removal without its lock if one try without waiting does
      not get it; the others are answered "not run"; then every lock a step
      kept is let go;
    - the session's small files: what is not written yet is dropped;
    - the delayed calls still pending (an editor's are cancelled as it
      closes) never run, and what they hold is freed.
    So nothing of ours is left in a static that holds a lock, a thread or a
    provider's pending completion, nor in a timer of the framework, when the
    module's statics go. The end covers the steps asked before it: a module
    the host loads again (kept in memory for a step still stuck in a call)
    runs its own as a fresh one. */
void endSessionStepsAtModuleEnd (std::chrono::steady_clock::time_point answersBy,
                                 std::chrono::steady_clock::time_point stepsBy);
