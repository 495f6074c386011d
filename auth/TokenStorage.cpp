#include "TokenStorage.h"

#include "CredentialParts.h"
#include "CredentialStore.h"
#include "Logger.h"
#include "TokenRecord.h"
#include "UnixClock.h"

#include <juce_events/juce_events.h>

#include <charconv>
#include <limits>
#include <vector>

namespace
{
constexpr const char* credentialPrefix = "com.quillmere.oauth/";

std::int64_t addSeconds (std::int64_t now, std::int64_t seconds) noexcept
{
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();

    if (seconds > 0 && now > highest - seconds)
        return highest;
    if (seconds < 0 && now < lowest - seconds)
        return lowest;
    return now + seconds;
}

std::string partTarget (const std::string& target, std::size_t index)
{
    return target + "/" + std::to_string (index);
}

// Parts beyond the ones in use are left over from a longer record. They are
// numbered without gaps, so the first one missing ends the search.
void removePartsFrom (const std::string& target, std::size_t first)
{
    for (auto index = first; index <= auth::maxRecordParts; ++index)
        if (platform::deleteCredential (partTarget (target, index)) == platform::CredentialDeletion::notFound)
            break;
}

void logSaveFailure (const std::string& target)
{
    Logger::getInstance().error ("Windows Credential Manager save failed for: " + target);
}
} // namespace

TokenStorage::TokenStorage()
{
    Logger::getInstance().info ("TokenStorage initialized");
}

StoredToken auth::storedTokenOf (const OAuthResult& result, OAuthProvider provider, std::int64_t now)
{
    StoredToken token;
    token.userId = result.userId;
    token.email = result.email;
    token.accessToken = result.accessToken;
    token.refreshToken = result.refreshToken;
    token.idToken = result.idToken;
    token.expiresAt = addSeconds (now, result.expiresIn);
    token.provider = provider;
    return token;
}

bool TokenStorage::saveToken (const OAuthResult& result, OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A record without an access token would replace a working one with
    // nothing the backend accepts.
    if (! result.success || result.accessToken.empty())
        return false;

    const auto token = auth::storedTokenOf (result, provider, auth::currentUnixSeconds());

    const auto account = getAccountName (provider);
    const auto saved = writeCredential (account, serializeToken (token));
    Logger::getInstance().info ("Token saved to Keychain: " + account + " (success: " + (saved ? "1" : "0") + ")");
    return saved;
}

std::optional<StoredToken> TokenStorage::loadToken (OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto account = getAccountName (provider);
    const auto data = readCredential (account);

    if (! data.has_value())
    {
        Logger::getInstance().info ("No token found in Keychain for account: " + account);
        return std::nullopt;
    }

    Logger::getInstance().info ("Token loaded from Keychain: " + account);
    return deserializeToken (*data);
}

bool TokenStorage::deleteToken (OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto account = getAccountName (provider);
    const auto deleted = deleteCredential (account);
    Logger::getInstance().info ("Token deleted from Keychain: " + account + " (success: " + (deleted ? "1" : "0") + ")");
    return deleted;
}

void TokenStorage::deleteAllTokens()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                 OAuthProvider::discord, OAuthProvider::microsoft })
        deleteToken (provider);

    Logger::getInstance().info ("Deleted Keychain tokens for all OAuth providers");
}

std::string TokenStorage::providerToString (OAuthProvider provider)
{
    return auth::providerName (provider);
}

OAuthProvider TokenStorage::stringToProvider (const std::string& name)
{
    return auth::providerFromName (name);
}

std::string TokenStorage::getAccountName (OAuthProvider provider)
{
    return "oauth_token_" + providerToString (provider);
}

std::string TokenStorage::serializeToken (const StoredToken& token)
{
    return auth::formatTokenRecord (token);
}

std::optional<StoredToken> TokenStorage::deserializeToken (const std::string& text)
{
    auto record = auth::parseTokenRecord (text);
    if (! record.has_value())
        return std::nullopt;

    // Without a readable expiry the access token cannot be trusted: 0 makes
    // the session refresh it, or sign in again when there is no refresh token.
    if (! record->expiryReadable)
        Logger::getInstance().warn ("Stored token has an unreadable expiry time; treating it as expired");

    return std::move (record->token);
}

bool TokenStorage::writeCredential (const std::string& account, const std::string& data)
{
    const auto target = credentialPrefix + account;

    if (data.size() <= platform::maxCredentialBlobBytes)
    {
        if (! platform::writeCredential (target, data))
        {
            logSaveFailure (target);
            return false;
        }

        removePartsFrom (target, 1);
        return true;
    }

    const auto replaced = auth::readPartsHeader (platform::readCredential (target).value_or (std::string()));
    const auto generation = auth::newPartsGeneration (replaced.has_value() ? replaced->generation : std::nullopt);
    const auto parts = auth::splitIntoParts (data, generation);
    if (parts.empty())
    {
        logSaveFailure (target);
        return false;
    }

    // A header of an earlier version reads its parts without generations, so
    // it would take new parts for its own: it goes before they are written.
    if (replaced.has_value() && ! replaced->generation.has_value()
        && platform::deleteCredential (target) == platform::CredentialDeletion::failed)
    {
        logSaveFailure (target);
        return false;
    }

    // The parts go first and the header last: until the header is replaced a
    // record stored whole is still read whole, and one stored in parts reads
    // as none once a part of this save has replaced one of its own.
    for (std::size_t index = 1; index <= parts.size(); ++index)
    {
        const auto partName = partTarget (target, index);
        if (! platform::writeCredential (partName, parts[index - 1]))
        {
            logSaveFailure (partName);
            return false;
        }
    }

    if (! platform::writeCredential (target, auth::writePartsHeader (auth::partsHeaderFor (data, generation))))
    {
        logSaveFailure (target);
        return false;
    }

    removePartsFrom (target, parts.size() + 1);
    return true;
}

std::optional<std::string> TokenStorage::readCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;
    auto stored = platform::readCredential (target);
    if (! stored.has_value())
        return std::nullopt;

    const auto header = auth::readPartsHeader (*stored);
    if (! header.has_value())
        return stored;

    std::vector<std::string> parts;
    for (std::size_t index = 1; index <= header->count; ++index)
    {
        auto part = platform::readCredential (partTarget (target, index));
        if (! part.has_value())
            return std::nullopt;
        parts.push_back (std::move (*part));
    }

    return auth::joinParts (*header, parts);
}

bool TokenStorage::deleteCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;

    // The credential goes first: without it the parts are never read again.
    const auto outcome = platform::deleteCredential (target);
    removePartsFrom (target, 1);
    return outcome != platform::CredentialDeletion::failed;
}
