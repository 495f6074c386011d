#include "TokenStorage.h"

#include "CredentialStore.h"
#include "Logger.h"
#include "TokenRecord.h"
#include "UnixClock.h"

#include <charconv>
#include <limits>

namespace
{
constexpr const char* credentialPrefix = "com.quillmere.oauth/";
constexpr const char* partsHeaderPrefix = "parts:";

// 16 parts hold 40 KB, far more than any provider's tokens.
constexpr std::size_t maxParts = 16;
constexpr std::size_t partBytes = platform::maxCredentialBlobBytes;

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

struct PartsLayout
{
    std::size_t count = 0;
    std::size_t totalBytes = 0;
};

std::optional<PartsLayout> readPartsHeader (const std::string& text)
{
    const std::string prefix (partsHeaderPrefix);
    if (text.compare (0, prefix.size(), prefix) != 0 || text.find ('|') != std::string::npos)
        return std::nullopt;

    PartsLayout layout;
    const auto* end = text.data() + text.size();
    auto [afterCount, countError] = std::from_chars (text.data() + prefix.size(), end, layout.count);
    if (countError != std::errc() || afterCount == end || *afterCount != ':')
        return std::nullopt;

    auto [afterTotal, totalError] = std::from_chars (afterCount + 1, end, layout.totalBytes);
    if (totalError != std::errc() || afterTotal != end)
        return std::nullopt;

    if (layout.count == 0 || layout.count > maxParts || layout.totalBytes > layout.count * partBytes)
        return std::nullopt;

    return layout;
}

// Parts beyond the ones in use are left over from a longer record. They are
// numbered without gaps, so the first one missing ends the search.
void removePartsFrom (const std::string& target, std::size_t first)
{
    for (auto index = first; index <= maxParts; ++index)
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

bool TokenStorage::saveToken (const OAuthResult& result, OAuthProvider provider)
{
    if (! result.success)
        return false;

    StoredToken token;
    token.userId = result.userId;
    token.email = result.email;
    token.accessToken = result.accessToken;
    token.refreshToken = result.refreshToken;
    token.idToken = result.idToken;
    token.expiresAt = addSeconds (auth::currentUnixSeconds(), result.expiresIn);
    token.provider = provider;

    const auto account = getAccountName (provider);
    const auto saved = writeCredential (account, serializeToken (token));
    Logger::getInstance().info ("Token saved to Keychain: " + account + " (success: " + (saved ? "1" : "0") + ")");
    return saved;
}

std::optional<StoredToken> TokenStorage::loadToken (OAuthProvider provider)
{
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
    const auto account = getAccountName (provider);
    const auto deleted = deleteCredential (account);
    Logger::getInstance().info ("Token deleted from Keychain: " + account + " (success: " + (deleted ? "1" : "0") + ")");
    return deleted;
}

void TokenStorage::deleteAllTokens()
{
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

    if (data.size() <= partBytes)
    {
        if (! platform::writeCredential (target, data))
        {
            logSaveFailure (target);
            return false;
        }

        removePartsFrom (target, 1);
        return true;
    }

    const auto count = (data.size() + partBytes - 1) / partBytes;
    if (count > maxParts)
    {
        logSaveFailure (target);
        return false;
    }

    // The parts go first and the header last: until the header is replaced a
    // record stored whole is still read whole.
    for (std::size_t index = 1; index <= count; ++index)
    {
        const auto partName = partTarget (target, index);
        if (! platform::writeCredential (partName, data.substr ((index - 1) * partBytes, partBytes)))
        {
            logSaveFailure (partName);
            return false;
        }
    }

    const auto header = partsHeaderPrefix + std::to_string (count) + ":" + std::to_string (data.size());
    if (! platform::writeCredential (target, header))
    {
        logSaveFailure (target);
        return false;
    }

    removePartsFrom (target, count + 1);
    return true;
}

std::optional<std::string> TokenStorage::readCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;
    auto stored = platform::readCredential (target);
    if (! stored.has_value())
        return std::nullopt;

    const auto layout = readPartsHeader (*stored);
    if (! layout.has_value())
        return stored;

    std::string data;
    data.reserve (layout->totalBytes);
    for (std::size_t index = 1; index <= layout->count; ++index)
    {
        const auto part = platform::readCredential (partTarget (target, index));
        if (! part.has_value())
            return std::nullopt;
        data += *part;
    }

    // Parts of two different saves do not add up to the length the header gives.
    if (data.size() != layout->totalBytes)
        return std::nullopt;

    return data;
}

bool TokenStorage::deleteCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;

    // The credential goes first: without it the parts are never read again.
    const auto outcome = platform::deleteCredential (target);
    removePartsFrom (target, 1);
    return outcome != platform::CredentialDeletion::failed;
}
