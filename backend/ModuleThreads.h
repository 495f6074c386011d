#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace backend
{
/** Every thread the module starts: pool workers, warm-up pings, the sign-in
    providers' token requests. The module's exit entry point drains them, so that no
    thread of ours runs code of a module the host has unloaded.

    A thread comes with a stop request: a function that must not block and
    makes the thread's body return soon (closes its queue, aborts its
    connection, wakes its wait). The thread stays listed until its body has
    returned; ended threads are joined on the next start and by drain().

    Thread-safe. The threads share only a small state with the registry, never
    the registry itself. */
class ModuleThreads
{
public:
    using Body = std::function<void()>;
    using StopRequest = std::function<void()>;

    static ModuleThreads& getInstance();

    /** Runs body on a new thread; stop may be empty when body ends by itself
        at once. False when no thread was started (the OS refused, or a drain
        is under way): body then never runs. An exception from body ends its
        thread, with a log line (a body is to catch its own). Any thread. */
    bool start (Body body, StopRequest stop);

    /** Tests only: while set, every start is refused, as by a system out of
        threads, so that each caller's answer to a step that never ran can be
        seen. */
    void setRefusingStartsForTesting (bool refuse) noexcept;

    /** How many listed threads have not returned from their body yet. */
    int getRunningCount() const;

    /** Sends every listed thread its stop request, waits up to bound for them
        to end and joins them. A thread still running then is let go and the
        module is pinned in memory for the rest of the process, so that thread
        never runs unmapped code. Returns the number let go. Starts are refused
        while it runs. Not from a listed thread, and not from inside the OS's
        unload notification (joining there deadlocks on Windows). */
    int drain (std::chrono::milliseconds bound) noexcept;

    /** Lets every listed thread go without waiting: it runs at unload or at
        process exit, where joining may deadlock. drain() is the clean way. */
    ~ModuleThreads();

private:
    struct Entry;
    struct State;

    ModuleThreads();
    void joinEndedLocked();

    const std::shared_ptr<State> state;

    ModuleThreads (const ModuleThreads&) = delete;
    ModuleThreads& operator= (const ModuleThreads&) = delete;
};
} // namespace backend
