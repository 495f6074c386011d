#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <string>

namespace auth
{
/** The credential that holds Discord's optional client secret. */
inline constexpr const char* discordClientSecretCredential = "com.quillmere.oauth/discord_client_secret";

/** How long loadDiscordClientSecret waits for the file's lock. */
inline constexpr std::chrono::seconds discordClientSecretLockWait { 2 };

/** Discord's client secret: never kept in a plain file. A user supplies it as
    discord_client_secret.txt in folder; its content, white space removed at
    both ends, moves into the credential store and the file is deleted. A
    blank file removes the stored secret and then goes; when the store does
    not remove it the file stays, so the next start tries again, and no
    secret is used meanwhile. Without a file the stored secret is
    used, and so it is when the file is there but cannot be read: a read
    failure is no blank file. Empty when there is none. The value is never
    logged.

    The move runs under a lock every process of the user respects (held for
    at most a read, a store and a deletion; not had within 2 s, the stored
    secret is used and the file left), so two processes starting at once
    cannot delete the secret the other has just stored.

    When the store refuses the secret the file stays, so it is not lost, and
    its value is used for this process. Blocks for the lock and the store: a
    thread of the module (DiscordSecretLoad), never the message thread. The
    wait for the lock ends early once stopped answers true (its provider's
    end or the module's): then nothing is read and the answer is empty.
    Never throws. */
std::string loadDiscordClientSecret (const juce::File& folder, const std::function<bool()>& stopped = {});
} // namespace auth
