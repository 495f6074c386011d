#include "DiscordClientSecret.h"

#include "CredentialStore.h"
#include "CrossProcessLock.h"
#include "Logger.h"
#include "WholeFile.h"

namespace auth
{
namespace
{
std::string trimmed (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())).trim().toStdString();
}

std::string storedSecret()
{
    return trimmed (platform::readCredential (discordClientSecretCredential).blob);
}

/** A blank file: the user wants no secret. The file goes only once the store
    holds none, so a removal that failed is tried again at the next start
    instead of the old secret coming back into use then. None is used now
    either way. */
std::string removeStoredSecret (const juce::File& file)
{
    auto& log = Logger::getInstance();
    const auto removal = platform::deleteCredential (discordClientSecretCredential);
    if (removal == platform::CredentialDeletion::failed)
    {
        log.error ("The stored Discord client secret could not be removed; blank discord_client_secret.txt is kept "
                   "and no secret is used");
        return {};
    }

    const auto removed = removal == platform::CredentialDeletion::deleted ? std::string ("the stored Discord client secret removed")
                                                                           : std::string ("no Discord client secret was stored");
    if (file.deleteFile())
        log.info ("Blank discord_client_secret.txt deleted; " + removed);
    else
        log.warn ("Blank discord_client_secret.txt could not be deleted; " + removed);
    return {};
}
} // namespace

std::string loadDiscordClientSecret (const juce::File& folder, const std::function<bool()>& stopped)
{
    auto& log = Logger::getInstance();
    const auto file = folder.getChildFile ("discord_client_secret.txt");

    // Two host processes may build the provider at once. Under one lock the
    // first moves the file's secret into the store and deletes the file; the
    // other then finds no file and reads the store, and never takes a file
    // deleted under it for a blank one, which would delete what was just
    // stored. The lock is held across a read, a store and a deletion only.
    const auto lock = platform::CrossProcessLock::acquireUnless (wholefile::lockNameFor (file), discordClientSecretLockWait,
                                                                 [&stopped] { return stopped && stopped(); });
    if (lock == nullptr && stopped && stopped())
        return {};

    if (lock == nullptr || file.isDirectory())
    {
        if (lock == nullptr && file.existsAsFile())
            log.warn ("discord_client_secret.txt is busy in another process; the stored Discord client secret is used");
        return storedSecret();
    }

    const auto contents = wholefile::read (file);
    if (contents.state == wholefile::Contents::State::missing)
        return storedSecret();

    if (contents.state == wholefile::Contents::State::unreadable)
    {
        // Not blank: what the file holds is not known, so the stored secret stays.
        log.warn ("discord_client_secret.txt could not be read; the stored Discord client secret is kept");
        return storedSecret();
    }

    // Decoded as the framework reads a text file (UTF-8, or UTF-16 after its mark).
    juce::MemoryInputStream text (contents.bytes.data(), contents.bytes.size(), false);
    const auto secret = text.readEntireStreamAsString().trim().toStdString();
    if (secret.empty())
        return removeStoredSecret (file);

    if (! platform::writeCredential (discordClientSecretCredential, secret))
    {
        log.warn ("Discord client secret could not be moved to the credential store; discord_client_secret.txt is kept");
        return secret;
    }

    if (file.deleteFile())
        log.info ("Discord client secret moved from discord_client_secret.txt to the credential store");
    else
        log.warn ("discord_client_secret.txt could not be deleted");
    return secret;
}
} // namespace auth
