#include "ProviderAnswers.h"

#include "JsonFields.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace auth::answers
{
namespace
{
/** The body as JSON when it is an object or an array; a void var otherwise. */
juce::var readableJson (const std::string& body)
{
    auto json = backend::json::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())));
    return json.isObject() || json.isArray() ? json : juce::var();
}

bool has (const juce::var& json, const char* key)
{
    return json.hasProperty (key);
}

std::string textOf (const juce::var& json, const char* key)
{
    return json.getProperty (key, juce::var()).toString().toStdString();
}

/** The decimal integer the text starts with (an optional sign, then digits),
    held within the 64-bit range; 0 when it starts with none. */
std::int64_t leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = static_cast<std::int64_t> (*p - '0');
        value = value > (most - digit) / 10 ? most : value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int64_t lifetimeOf (const juce::var& json, bool in32Bits, std::int64_t whenAbsent = 0)
{
    if (! has (json, "expires_in"))
        return whenAbsent;

    const auto seconds = leadingInteger (json.getProperty ("expires_in", juce::var()).toString());
    if (! in32Bits)
        return seconds;
    return juce::jlimit<std::int64_t> (std::numeric_limits<std::int32_t>::min(),
                                       std::numeric_limits<std::int32_t>::max(), seconds);
}

OAuthResult failure (const char* message)
{
    OAuthResult result;
    result.errorMessage = message;
    return result;
}

/** The error answer's message, when the answer is one. A failure always
    says something: an empty description reads as none. */
bool readError (const juce::var& json, OAuthResult& result)
{
    if (! has (json, "error"))
        return false;
    result.errorMessage = textOf (json, "error_description");
    if (result.errorMessage.empty())
        result.errorMessage = "Unknown OAuth error";
    return true;
}

/** Takes the answer's access token, which only a non-empty JSON string is:
    a number, a flag, an array or an object under the key is none. An answer
    without one is a failure, whatever else it carries: nothing of it may be
    stored as a sign-in. */
void requireAccessToken (const juce::var& json, OAuthResult& result)
{
    const auto token = json.getProperty ("access_token", juce::var());
    result.accessToken = token.isString() ? token.toString().toStdString() : std::string();
    result.success = ! result.accessToken.empty();
    if (! result.success)
        result = failure ("Missing access token in response");
}

OAuthResult userWith (std::string id, std::string email)
{
    OAuthResult result;
    result.userId = std::move (id);
    result.email = std::move (email);
    result.success = ! result.userId.empty();
    if (! result.success)
        result.errorMessage = "Missing user ID in response";
    return result;
}

std::string firstNonEmpty (const juce::var& json, const char* preferred, const char* otherwise)
{
    auto text = textOf (json, preferred);
    return text.empty() ? textOf (json, otherwise) : text;
}
} // namespace

OAuthResult readGoogleTokenAnswer (const std::string& body)
{
    const auto json = readableJson (body);
    if (json.isVoid())
        return failure ("Invalid token response");

    OAuthResult result;
    if (readError (json, result))
        return result;

    result.refreshToken = textOf (json, "refresh_token");
    result.idToken = textOf (json, "id_token");
    result.expiresIn = lifetimeOf (json, false, 3600);
    requireAccessToken (json, result);
    return result;
}

OAuthResult readGoogleUser (const std::string& body)
{
    const auto json = readableJson (body);
    if (json.isVoid())
        return failure ("Invalid user info response");

    // Google's ids are JSON strings. Its error answers are JSON objects too,
    // read whatever their status: none of them has one, so none signs in.
    const auto id = json.getProperty ("id", juce::var());
    return userWith (id.isString() ? id.toString().toStdString() : std::string(), textOf (json, "email"));
}

OAuthResult readFormTokenAnswer (const std::string& body, FormTokenRules rules)
{
    const auto json = readableJson (body);
    if (json.isVoid())
        return failure ("Invalid token response");

    OAuthResult result;
    if (readError (json, result))
        return result;

    result.refreshToken = textOf (json, "refresh_token");
    if (rules.readsIdToken)
        result.idToken = textOf (json, "id_token");
    result.expiresIn = lifetimeOf (json, rules.lifetimeIn32Bits);
    requireAccessToken (json, result);
    return result;
}

OAuthResult readGitHubTokenAnswer (const std::string& body)
{
    const auto json = readableJson (body);
    if (json.isVoid())
        return failure ("Invalid token response");

    OAuthResult result;
    if (readError (json, result))
        return result;

    requireAccessToken (json, result);
    return result;
}

OAuthResult readGraphUser (const std::string& body)
{
    const auto json = readableJson (body);
    if (json.isVoid())
        return failure ("Invalid user info response");
    return userWith (textOf (json, "id"), firstNonEmpty (json, "userPrincipalName", "mail"));
}

OAuthResult readDiscordUser (const std::string& body)
{
    const auto json = readableJson (body);
    if (json.isVoid())
        return failure ("Invalid user info response");
    return userWith (textOf (json, "id"), firstNonEmpty (json, "email", "username"));
}

GitHubUser readGitHubUser (const std::string& body)
{
    GitHubUser user;
    const auto json = readableJson (body);
    if (json.isVoid())
        return user;

    user.readable = true;
    user.id = textOf (json, "id");
    user.login = textOf (json, "login");
    return user;
}

std::string chooseGitHubEmail (const std::string& emailsBody, const std::string& login)
{
    const auto json = readableJson (emailsBody);
    if (const auto* entries = json.getArray())
    {
        for (const auto& entry : *entries)
        {
            if (entry.getDynamicObject() == nullptr)
                continue;
            if (static_cast<bool> (entry.getProperty ("primary", false)) && static_cast<bool> (entry.getProperty ("verified", false)))
            {
                auto email = textOf (entry, "email");
                return email.empty() ? login : email;
            }
        }
    }
    return login;
}

bool refusesGrant (int status, const std::string& body)
{
    // A server failure says nothing about the grant, whatever its body says.
    if (status >= 500)
        return false;

    const auto json = readableJson (body);
    return json.isObject() && textOf (json, "error") == "invalid_grant";
}

OAuthResult gitHubUserResult (const GitHubUser& user, const std::string& emailsBody)
{
    if (! user.readable)
        return failure ("Invalid user info response");
    return userWith (user.id, chooseGitHubEmail (emailsBody, user.login));
}
} // namespace auth::answers
