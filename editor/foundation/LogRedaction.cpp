#include "LogRedaction.h"

#include <array>
#include <cstddef>
#include <string_view>

// Each rule is one left-to-right pass that copies the text and rewrites what it
// matches. No pass recurses or goes back further than a bounded distance, so a
// value of any length costs linear time and a fixed amount of stack: the log is
// fed whole server answers, and a regular-expression engine recursed once per
// character of them and overflowed a 1 MiB thread stack.

namespace
{
constexpr const char* mask = "***";

// Field names whose values are credentials, compared without regard to case.
// An underscore may stand between the words of a name or not: "access_token"
// and "accessToken" are both listed by their words.
constexpr std::array<std::array<const char*, 3>, 18> sensitiveKeys { {
    { "access", "token" }, { "refresh", "token" }, { "id", "token" }, { "oauth", "token" },
    { "token" }, { "code" }, { "code", "verifier" }, { "code", "challenge" }, { "state" },
    { "client", "secret" }, { "secret" }, { "password" }, { "sig" }, { "signature" },
    { "invitation", "token" }, { "invite", "token" }, { "share", "token" }, { "authorization" } } };

// Longer than any sensitive name with its underscores.
constexpr std::size_t longestKey = 24;

char lower (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
}

bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isWordChar (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool startsWithIgnoringCase (std::string_view text, std::size_t at, std::string_view prefix) noexcept
{
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower (text[at + i]) != prefix[i])
            return false;
    return true;
}

bool matchesWords (std::string_view name, const std::array<const char*, 3>& words) noexcept
{
    std::size_t at = 0;
    for (std::size_t w = 0; w < words.size() && words[w] != nullptr; ++w)
    {
        if (w > 0 && at < name.size() && name[at] == '_')
            ++at;
        const std::string_view word (words[w]);
        if (! startsWithIgnoringCase (name, at, word))
            return false;
        at += word.size();
    }
    return at == name.size();
}

bool isSensitiveKey (std::string_view name) noexcept
{
    if (name.empty() || name.size() > longestKey)
        return false;
    for (const auto& words : sensitiveKeys)
        if (matchesWords (name, words))
            return true;
    return false;
}

//==============================================================================
// http(s) URLs lose their query and fragment: "scheme://host/path" runs up to
// white space, a quote, '<', '>', '?' or '#'; from a '?' or '#' on, everything up
// to white space, a quote, '<' or '>' becomes "?<redacted>".
bool endsUrl (char c) noexcept
{
    return isSpace (c) || c == '"' || c == '\'' || c == '<' || c == '>';
}

std::string dropUrlQueries (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    std::size_t copied = 0;

    for (std::size_t i = 0; i < text.size();)
    {
        std::size_t schemeLength = 0;
        if (startsWithIgnoringCase (text, i, "https://"))
            schemeLength = 8;
        else if (startsWithIgnoringCase (text, i, "http://"))
            schemeLength = 7;

        if (schemeLength == 0)
        {
            ++i;
            continue;
        }

        auto end = i + schemeLength;
        while (end < text.size() && ! endsUrl (text[end]) && text[end] != '?' && text[end] != '#')
            ++end;

        if (end < text.size() && (text[end] == '?' || text[end] == '#'))
        {
            out.append (text, copied, end - copied);
            out += "?<redacted>";
            while (end < text.size() && ! endsUrl (text[end]))
                ++end;
            copied = end;
        }

        // Any URL starting inside the part just read would stop where this one
        // stopped, so the scan goes on from there.
        i = end;
    }

    out.append (text, copied, std::string_view::npos);
    return out;
}

//==============================================================================
// JSON members with a sensitive name keep their name and get "***" for a value.
// The value is a string (with backslash escapes; an escape cannot take a line
// end) or, when there is no such string, everything up to ',', '}' or white space.
std::size_t endOfJsonString (std::string_view text, std::size_t openingQuote) noexcept
{
    for (auto i = openingQuote + 1; i < text.size(); ++i)
    {
        if (text[i] == '"')
            return i + 1;
        if (text[i] == '\\')
        {
            if (i + 1 == text.size() || text[i + 1] == '\n' || text[i + 1] == '\r')
                return std::string_view::npos;
            ++i;
        }
    }
    return std::string_view::npos;
}

std::size_t endOfBareValue (std::string_view text, std::size_t start) noexcept
{
    auto end = start;
    while (end < text.size() && text[end] != ',' && text[end] != '}' && ! isSpace (text[end]))
        ++end;
    return end;
}

std::size_t skipSpaces (std::string_view text, std::size_t at) noexcept
{
    while (at < text.size() && isSpace (text[at]))
        ++at;
    return at;
}

std::string maskJsonMembers (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    std::size_t copied = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '"')
            continue;

        const auto nameEnd = text.find ('"', i + 1);
        if (nameEnd == std::string_view::npos || nameEnd - i - 1 > longestKey
            || ! isSensitiveKey (text.substr (i + 1, nameEnd - i - 1)))
            continue;

        auto colon = skipSpaces (text, nameEnd + 1);
        if (colon == text.size() || text[colon] != ':')
            continue;

        const auto valueStart = skipSpaces (text, colon + 1);
        auto valueEnd = std::string_view::npos;
        if (valueStart < text.size() && text[valueStart] == '"')
            valueEnd = endOfJsonString (text, valueStart);
        if (valueEnd == std::string_view::npos)
            valueEnd = endOfBareValue (text, valueStart);
        if (valueEnd == valueStart)
            continue;

        out.append (text, copied, valueStart - copied);
        out += '"';
        out += mask;
        out += '"';
        copied = valueEnd;
        i = valueEnd - 1;
    }

    out.append (text, copied, std::string_view::npos);
    return out;
}

//==============================================================================
// key=value pairs with a sensitive key standing on its own (at the start or
// after a character that is not a letter, digit or '_') keep "key=" and get
// "***"; the value runs up to '&', white space or a quote.
bool endsParameterValue (char c) noexcept
{
    return c == '&' || c == '"' || c == '\'' || isSpace (c);
}

std::string maskParameters (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    std::size_t copied = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (i > 0 && isWordChar (text[i - 1]))
            continue;

        auto equals = i;
        while (equals < text.size() && equals - i <= longestKey && isWordChar (text[equals]))
            ++equals;
        if (equals == text.size() || text[equals] != '=' || ! isSensitiveKey (text.substr (i, equals - i)))
            continue;

        auto valueEnd = equals + 1;
        while (valueEnd < text.size() && ! endsParameterValue (text[valueEnd]))
            ++valueEnd;

        out.append (text, copied, equals + 1 - copied);
        out += mask;
        copied = valueEnd;
        i = valueEnd;   // the character that ended the value cannot start a key
    }

    out.append (text, copied, std::string_view::npos);
    return out;
}

//==============================================================================
// "Bearer <credential>" and "Basic <credential>", in any case, become the word,
// one space and "***".
bool isCredentialChar (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=' || c == '-';
}

std::string maskAuthorizationCredentials (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    std::size_t copied = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        std::size_t wordLength = 0;
        if (startsWithIgnoringCase (text, i, "bearer"))
            wordLength = 6;
        else if (startsWithIgnoringCase (text, i, "basic"))
            wordLength = 5;
        if (wordLength == 0)
            continue;

        const auto credentialStart = skipSpaces (text, i + wordLength);
        if (credentialStart == i + wordLength || credentialStart == text.size()
            || ! isCredentialChar (text[credentialStart]))
            continue;

        auto credentialEnd = credentialStart;
        while (credentialEnd < text.size() && isCredentialChar (text[credentialEnd]))
            ++credentialEnd;

        out.append (text, copied, i + wordLength - copied);
        out += ' ';
        out += mask;
        copied = credentialEnd;
        i = credentialEnd - 1;
    }

    out.append (text, copied, std::string_view::npos);
    return out;
}
//==============================================================================
// E-mail addresses: one left-to-right pass that remembers where the current run
// of name characters began; at each "@" with a domain after it, the run's first
// character is kept and the rest of it replaced. "@" belongs to neither a name
// nor a domain, so the domains scanned from different "@"s never overlap.
bool isAsciiLetterOrDigit (unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isAddressNameChar (unsigned char c) noexcept
{
    return isAsciiLetterOrDigit (c) || c >= 0x80 || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool isDomainChar (unsigned char c) noexcept
{
    return isAsciiLetterOrDigit (c) || c >= 0x80 || c == '.' || c == '-';
}

bool isUtf8Continuation (unsigned char c) noexcept
{
    return (c & 0xC0) == 0x80;
}

std::string maskAddresses (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    std::size_t copied = 0;
    std::size_t nameStart = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char> (text[i]);
        if (c != '@')
        {
            if (! isAddressNameChar (c))
                nameStart = i + 1;
            continue;
        }

        bool domainHasText = false;
        for (auto d = i + 1; d < text.size() && isDomainChar (static_cast<unsigned char> (text[d])); ++d)
            domainHasText = domainHasText || (text[d] != '.' && text[d] != '-');

        if (nameStart < i && domainHasText)
        {
            // The whole first character, continuation bytes and all: half of
            // one would not be text.
            auto firstEnd = nameStart + 1;
            while (firstEnd < i && isUtf8Continuation (static_cast<unsigned char> (text[firstEnd])))
                ++firstEnd;

            out.append (text, copied, firstEnd - copied);
            out += mask;
            copied = i;
        }
        nameStart = i + 1;
    }

    out.append (text, copied, std::string_view::npos);
    return out;
}
} // namespace

std::string maskEmailAddresses (const std::string& text)
{
    if (text.find ('@') == std::string::npos)
        return text;

    try
    {
        return maskAddresses (text);
    }
    catch (...)
    {
        return "<unloggable text>";
    }
}

std::string redactForLog (const std::string& text)
{
    try
    {
        auto out = dropUrlQueries (text);
        out = maskJsonMembers (out);
        out = maskParameters (out);
        return maskAuthorizationCredentials (out);
    }
    catch (...)
    {
        // Out of memory for the copy: log nothing of it rather than the raw text.
        return "<unloggable text>";
    }
}

std::string capForLog (const std::string& text, std::size_t maxCharacters)
{
    // Every byte that is not a UTF-8 continuation byte starts a character, so
    // the cut falls before the first byte of the character one past the limit.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto isContinuation = (static_cast<unsigned char> (text[i]) & 0xC0) == 0x80;
        if (isContinuation || characters++ < maxCharacters)
            continue;

        return text.substr (0, i) + "\xE2\x80\xA6 (" + std::to_string (text.size() - i) + " more bytes)";
    }
    return text;
}
