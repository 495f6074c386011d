#pragma once

#include "DiscordClientSecret.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace auth
{
/** Discord's client secret, loaded on a thread of the module
    (backend::ModuleThreads): loadDiscordClientSecret may wait for a lock
    another process holds and asks the credential store, another process, so
    the message thread never runs it. Whoever needs the secret waits for the
    load on a thread of its own: the token requests on their request thread.

    The load thread holds this shared state, never the provider that started
    it. The load is its provider's: the provider's end ends it (end), so that
    nothing of it is logged after the provider is gone. Thread-safe. */
class DiscordSecretLoad
{
public:
    /** The longest a load is waited for: the lock's wait and a margin for
        the credential store. */
    static constexpr std::chrono::milliseconds waitBound { discordClientSecretLockWait + std::chrono::seconds (2) };

    /** Starts the load from folder and returns at once. When no thread can be
        started (the module is going) the load has finished with no secret. */
    static std::shared_ptr<DiscordSecretLoad> start (const juce::File& folder);

    /** The secret once the load has finished (empty: there is none), waiting
        up to timeout for it; nothing when it has not finished by then. Blocks
        for timeout: on the message thread only with a timeout of 0. */
    std::optional<std::string> waitFor (std::chrono::milliseconds timeout) const;

    /** The longest end waits for the load once it is asked to stop: a turn
        of the lock's wait and a store call under way. */
    static constexpr std::chrono::milliseconds endBound { 2000 };

    /** The provider's end: asks the load to stop (a wait for the lock ends at
        its next turn, and a load that stopped says nothing of a secret it did
        not read) and waits up to bound for it to finish. It does not wait
        when the load has finished, when the module's end asked it to stop
        first (its drain has waited for the load already, and said what it
        let go) or once the process's shared providers go with the statics
        (endsWithoutWaitingFromNowOn): a static's destructor neither waits nor
        locks. False only when it waited bound in vain. Blocks up to bound:
        on the message thread only with a bound that keeps it responsive. */
    bool end (std::chrono::milliseconds bound);

    /** From now on every end only asks its load to stop: the process's
        shared providers are going with the module's statics, at unload or
        at a process exit that came without the module's end. Any thread. */
    static void endsWithoutWaitingFromNowOn() noexcept;

    DiscordSecretLoad() = default;

private:
    void finish (std::string secret);

    /** Asked by the provider's end or the module's; true when it was asked before. */
    bool requestStop() noexcept { return stopRequested.exchange (true); }
    bool isStopRequested() const noexcept { return stopRequested.load(); }

    std::atomic<bool> stopRequested { false };
    std::atomic<bool> done { false };   // set with loaded, read without the lock
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    std::optional<std::string> loaded;   // never logged

    JUCE_DECLARE_NON_COPYABLE (DiscordSecretLoad)
};
} // namespace auth
