#include "DiscordClientSecret.h"

#include "CredentialStore.h"
#include "Logger.h"

namespace auth
{
std::string loadDiscordClientSecret (const juce::File& folder)
{
    auto& log = Logger::getInstance();
    const auto file = folder.getChildFile ("discord_client_secret.txt");

    if (! file.existsAsFile())
    {
        const auto stored = platform::readCredential (discordClientSecretCredential).blob;
        return juce::String::fromUTF8 (stored.data(), static_cast<int> (stored.size())).trim().toStdString();
    }

    const auto secret = file.loadFileAsString().trim().toStdString();
    if (secret.empty())
    {
        platform::deleteCredential (discordClientSecretCredential);
    }
    else if (! platform::writeCredential (discordClientSecretCredential, secret))
    {
        log.warn ("Discord client secret could not be moved to the credential store; discord_client_secret.txt is kept");
        return secret;
    }

    if (! file.deleteFile())
        log.warn ("discord_client_secret.txt could not be deleted");
    else if (secret.empty())
        log.info ("Blank discord_client_secret.txt deleted; no Discord client secret is stored");
    else
        log.info ("Discord client secret moved from discord_client_secret.txt to the credential store");
    return secret;
}
} // namespace auth
