#include "TokenStorage.h"

#include "BoundedStoreCalls.h"
#include "CredentialParts.h"
#include "CredentialStore.h"
#include "Logger.h"
#include "TokenRecord.h"
#include "UnixClock.h"

#include <limits>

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

enum class PartGaps
{
    endTheBank,     // a save's parts are numbered without gaps: the first one missing ends them
    lookPast        // every number, whatever is missing on the way
};

// The bank's parts from the one numbered first on. A save removes those of
// the record it replaced, which its own save numbered without gaps. A
// deletion looks past every gap: what is left of a record whose removal was
// cut off, or that another process wrote while this one removed it, can have
// them, and a part left over may hold a refresh token. False when the store
// did not answer for one of them.
bool removeBankFrom (const std::string& target, std::size_t bank, std::size_t first, PartGaps gaps)
{
    bool answered = true;
    for (auto number = first; number < bank + auth::maxRecordParts; ++number)
    {
        const auto outcome = platform::deleteCredential (partTarget (target, number));
        answered = answered && outcome != platform::CredentialDeletion::failed;
        if (outcome == platform::CredentialDeletion::notFound && gaps == PartGaps::endTheBank)
            break;
    }
    return answered;
}

bool removeAllParts (const std::string& target, PartGaps gaps)
{
    const auto first = removeBankFrom (target, auth::firstBank, auth::firstBank, gaps);
    const auto second = removeBankFrom (target, auth::secondBank, auth::secondBank, gaps);
    return first && second;
}

// The record text stored for the account, put together from its parts.
auth::StoredRecordText readCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;
    return auth::assembleStoredRecord (platform::readCredential (target), [&target] (std::size_t number)
    {
        return platform::readCredential (partTarget (target, number));
    });
}

void logSaveFailure (const std::string& target)
{
    Logger::getInstance().error ("Windows Credential Manager save failed for: " + target);
}
} // namespace

TokenStorage::TokenStorage (std::chrono::milliseconds bound) : callBound (bound)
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
    // A record without an access token would replace a working one with
    // nothing the backend accepts.
    if (! result.success || result.accessToken.empty())
        return false;

    const auto token = auth::storedTokenOf (result, provider, auth::currentUnixSeconds());

    const auto account = getAccountName (provider);
    const auto saved = auth::BoundedStoreCalls::forProcess()
                           .run<bool> (account, [account, text = serializeToken (token)] { return writeCredential (account, text); },
                                       callBound)
                           .value_or (false);
    Logger::getInstance().info ("Token saved to Keychain: " + account + " (success: " + (saved ? "1" : "0") + ")");
    return saved;
}

auth::TokenRead TokenStorage::readToken (OAuthProvider provider)
{
    using Outcome = auth::StoredRecordText::Outcome;

    auto& log = Logger::getInstance();
    const auto account = getAccountName (provider);
    const auto data = auth::BoundedStoreCalls::forProcess()
                          .run<auth::StoredRecordText> (account, [account] { return readCredential (account); }, callBound)
                          .value_or (auth::StoredRecordText { Outcome::failed, {} });
    auth::TokenRead read;

    switch (data.outcome)
    {
        case Outcome::failed:
            log.error ("Keychain could not be read for account: " + account);
            read.answer = auth::TokenRead::Answer::failed;
            return read;

        case Outcome::none:
            log.info ("No token found in Keychain for account: " + account);
            return read;

        case Outcome::torn:
            log.warn ("Keychain token for account: " + account + " is in parts that do not agree with it "
                      "(being saved by another process?)");
            read.torn = true;
            return read;

        case Outcome::found:
            break;
    }

    log.info ("Token loaded from Keychain: " + account);
    if (auto token = deserializeToken (data.text))
    {
        read.answer = auth::TokenRead::Answer::found;
        read.record = std::move (*token);
    }
    return read;
}

bool TokenStorage::deleteToken (OAuthProvider provider)
{
    const auto account = getAccountName (provider);
    const auto deleted = auth::BoundedStoreCalls::forProcess()
                             .run<bool> (account, [account] { return deleteCredential (account); }, callBound)
                             .value_or (false);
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

    if (data.size() <= platform::maxCredentialBlobBytes)
    {
        if (! platform::writeCredential (target, data))
        {
            logSaveFailure (target);
            return false;
        }

        // The save stands whatever the removal of the replaced record's
        // parts answers: what is left is removed with the record.
        removeAllParts (target, PartGaps::endTheBank);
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

    removeBankFrom (target, bank, bank + parts.size(), PartGaps::endTheBank);
    const auto otherBank = bank == auth::firstBank ? auth::secondBank : auth::firstBank;
    removeBankFrom (target, otherBank, otherBank, PartGaps::endTheBank);
    return true;
}

bool TokenStorage::deleteCredential (const std::string& account)
{
    const auto target = credentialPrefix + account;

    // The credential goes first: without it the parts are never read again.
    // What is left of the parts when the store did not answer for one of
    // them is removed by the next deletion, which the caller tries again.
    const auto outcome = platform::deleteCredential (target);
    const auto partsRemoved = removeAllParts (target, PartGaps::lookPast);
    return outcome != platform::CredentialDeletion::failed && partsRemoved;
}
