#include "TokenStorage.h"

#include "CredentialParts.h"
#include "CredentialStore.h"
#include "Logger.h"
#include "UnixClock.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

namespace
{
constexpr const char* credentialPrefix = "com.quillmere.oauth/";
constexpr const char* recordTag = "v2";

std::string escapeField (const std::string& field)
{
    std::string out;
    out.reserve (field.size());
    for (const auto c : field)
    {
        if (c == '\\' || c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

// Splits at every '|', as records without escapes were always read: a text that
// ends in '|' gives no empty last piece and an empty text gives none at all.
std::vector<std::string> splitPlain (const std::string& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    bool pieceStarted = false;

    for (const auto c : text)
    {
        if (c == '|')
        {
            pieces.push_back (std::move (piece));
            piece.clear();
            pieceStarted = false;
        }
        else
        {
            piece += c;
            pieceStarted = true;
        }
    }

    if (pieceStarted)
        pieces.push_back (std::move (piece));

    return pieces;
}

// Splits at every '|' that is not escaped and undoes the escapes. Nothing for a
// text that ends inside an escape.
std::optional<std::vector<std::string>> splitEscaped (const std::string& text)
{
    std::vector<std::string> pieces (1);

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\')
        {
            if (++i == text.size())
                return std::nullopt;
            pieces.back() += text[i];
        }
        else if (text[i] == '|')
        {
            pieces.emplace_back();
        }
        else
        {
            pieces.back() += text[i];
        }
    }

    return pieces;
}

// Leading white space, an optional sign, then digits; whatever follows them is
// ignored. Nothing when there are no digits or the number does not fit.
std::optional<std::int64_t> readStoredNumber (const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace (static_cast<unsigned char> (text[i])))
        ++i;

    const auto signStart = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;

    if (i == text.size() || ! std::isdigit (static_cast<unsigned char> (text[i])))
        return std::nullopt;

    // from_chars takes a '-' but not a '+'.
    const auto* first = text.data() + (text[signStart] == '-' ? signStart : i);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars (first, text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;

    return value;
}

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
    switch (provider)
    {
        case OAuthProvider::google:    return "google";
        case OAuthProvider::microsoft: return "microsoft";
        case OAuthProvider::github:    return "github";
        case OAuthProvider::discord:   return "discord";
        case OAuthProvider::apple:     return "apple";
        case OAuthProvider::facebook:  return "facebook";
    }
    return "unknown";
}

OAuthProvider TokenStorage::stringToProvider (const std::string& name)
{
    for (const auto provider : { OAuthProvider::google, OAuthProvider::microsoft, OAuthProvider::github,
                                 OAuthProvider::discord, OAuthProvider::apple, OAuthProvider::facebook })
        if (name == providerToString (provider))
            return provider;

    return OAuthProvider::google;
}

std::string TokenStorage::getAccountName (OAuthProvider provider)
{
    return "oauth_token_" + providerToString (provider);
}

std::string TokenStorage::serializeToken (const StoredToken& token)
{
    return std::string (recordTag)
         + "|" + escapeField (token.userId)
         + "|" + escapeField (token.email)
         + "|" + escapeField (token.accessToken)
         + "|" + escapeField (token.refreshToken)
         + "|" + escapeField (token.idToken)
         + "|" + std::to_string (token.expiresAt)
         + "|" + providerToString (token.provider);
}

std::optional<StoredToken> TokenStorage::deserializeToken (const std::string& text)
{
    // A record with the tag has at least eight pieces when split at every '|',
    // so exactly seven can only be a record without escapes.
    std::vector<std::string> fields = splitPlain (text);

    if (fields.size() != 7)
    {
        auto pieces = splitEscaped (text);
        if (! pieces.has_value() || pieces->size() != 8 || pieces->front() != recordTag)
            return std::nullopt;

        fields.assign (pieces->begin() + 1, pieces->end());
    }

    StoredToken token;
    token.userId = std::move (fields[0]);
    token.email = std::move (fields[1]);
    token.accessToken = std::move (fields[2]);
    token.refreshToken = std::move (fields[3]);
    token.idToken = std::move (fields[4]);

    if (const auto expiresAt = readStoredNumber (fields[5]))
    {
        token.expiresAt = *expiresAt;
    }
    else
    {
        // Without a readable expiry the access token cannot be trusted: 0 makes
        // the session refresh it, or sign in again when there is no refresh token.
        Logger::getInstance().warn ("Stored token has an unreadable expiry time; treating it as expired");
        token.expiresAt = 0;
    }

    token.provider = stringToProvider (fields[6]);
    return token;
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
