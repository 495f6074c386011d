#pragma once

#include "DiscordClientSecret.h"

#include <juce_core/juce_core.h>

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
    it. Thread-safe. */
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

    DiscordSecretLoad() = default;

private:
    void finish (std::string secret);

    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    std::optional<std::string> loaded;   // never logged

    JUCE_DECLARE_NON_COPYABLE (DiscordSecretLoad)
};
} // namespace auth
