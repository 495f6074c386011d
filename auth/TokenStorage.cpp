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

std::string partTarget (const std::string& target, std::size_t number)
{
    return target + "/" + std::to_string (number);
}

// The bank's parts from the one numbered first on, left over from a longer
// record, a record that was replaced, or a save that failed on the way. A
// bank's parts are numbered without gaps, so the first one missing ends it.
void removeBankFrom (const std::string& target, std::size_t bank, std::size_t first)
{
    for (auto number = first; number < bank + auth::maxRecordParts; ++number)
        if (platform::deleteCredential (partTarget (target, number)) == platform::CredentialDeletion::notFound)
            break;
}

void removeAllParts (const std::string& target)
{
    removeBankFrom (target, auth::firstBank, auth::firstBank);
    removeBankFrom (target, auth::secondBank, auth::secondBank);
}

// The record text stored for the account, put together from its parts.
platform::CredentialRead readCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;
    auto stored = platform::readCredential (target);
    if (! stored.found())
        return stored;

    const auto header = auth::readPartsHeader (stored.blob);
    if (! header.has_value())
        return stored;

    // A header whose parts are missing or do not belong to it is no record;
    // a part the store does not answer for leaves the record unknown.
    platform::CredentialRead read;
    std::vector<std::string> parts;
    for (std::size_t index = 0; index < header->count; ++index)
    {
        auto part = platform::readCredential (partTarget (target, header->firstPart + index));
        if (part.failed())
        {
            read.outcome = platform::CredentialRead::Outcome::failed;
            return read;
        }
        if (! part.found())
            return read;
        parts.push_back (std::move (part.blob));
    }

    if (auto joined = auth::joinParts (*header, parts))
    {
        read.outcome = platform::CredentialRead::Outcome::found;
        read.blob = std::move (*joined);
    }
    return read;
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

auth::TokenRead TokenStorage::readToken (OAuthProvider provider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    const auto account = getAccountName (provider);
    const auto data = readCredential (account);
    auth::TokenRead read;

    if (data.failed())
    {
        log.error ("Keychain could not be read for account: " + account);
        read.answer = auth::TokenRead::Answer::failed;
        return read;
    }

    if (! data.found())
    {
        log.info ("No token found in Keychain for account: " + account);
        return read;
    }

    log.info ("Token loaded from Keychain: " + account);
    if (auto token = deserializeToken (data.blob))
    {
        read.answer = auth::TokenRead::Answer::found;
        read.record = std::move (*token);
    }
    return read;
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

        removeAllParts (target);
        return true;
    }

    // Which bank the record being replaced uses decides where the new parts
    // go; a store that does not say must not have its parts overwritten.
    const auto current = platform::readCredential (target);
    if (current.failed())
    {
        logSaveFailure (target);
        return false;
    }

    const auto replaced = current.found() ? auth::readPartsHeader (current.blob) : std::nullopt;
    const auto generation = auth::newPartsGeneration (replaced.has_value() ? replaced->generation : std::nullopt);
    const auto bank = auth::bankReplacing (replaced);
    const auto parts = auth::splitIntoParts (data, generation);
    if (parts.empty())
    {
        logSaveFailure (target);
        return false;
    }

    // The parts go into the bank the replaced record does not use, and the
    // header last: until it is replaced, the replaced record, whole or in
    // parts, reads as before.
    for (std::size_t index = 0; index < parts.size(); ++index)
    {
        const auto partName = partTarget (target, bank + index);
        if (! platform::writeCredential (partName, parts[index]))
        {
            logSaveFailure (partName);
            return false;
        }
    }

    if (! platform::writeCredential (target, auth::writePartsHeader (auth::partsHeaderFor (data, generation, bank))))
    {
        logSaveFailure (target);
        return false;
    }

    removeBankFrom (target, bank, bank + parts.size());
    const auto otherBank = bank == auth::firstBank ? auth::secondBank : auth::firstBank;
    removeBankFrom (target, otherBank, otherBank);
    return true;
}

bool TokenStorage::deleteCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;

    // The credential goes first: without it the parts are never read again.
    const auto outcome = platform::deleteCredential (target);
    removeAllParts (target);
    return outcome != platform::CredentialDeletion::failed;
}
