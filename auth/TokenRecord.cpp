#include "TokenRecord.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace auth
{
namespace
{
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
} // namespace

std::string formatTokenRecord (const StoredToken& token)
{
    return std::string (recordTag)
         + "|" + escapeField (token.userId)
         + "|" + escapeField (token.email)
         + "|" + escapeField (token.accessToken)
         + "|" + escapeField (token.refreshToken)
         + "|" + escapeField (token.idToken)
         + "|" + std::to_string (token.expiresAt)
         + "|" + providerName (token.provider);
}

std::optional<ParsedTokenRecord> parseTokenRecord (const std::string& text)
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

    ParsedTokenRecord record;
    auto& token = record.token;
    token.userId = std::move (fields[0]);
    token.email = std::move (fields[1]);
    token.accessToken = std::move (fields[2]);
    token.refreshToken = std::move (fields[3]);
    token.idToken = std::move (fields[4]);

    const auto expiresAt = readStoredNumber (fields[5]);
    record.expiryReadable = expiresAt.has_value();
    token.expiresAt = expiresAt.value_or (0);

    token.provider = providerFromName (fields[6]);
    return record;
}

std::string providerName (OAuthProvider provider)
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

OAuthProvider providerFromName (const std::string& name)
{
    for (const auto provider : { OAuthProvider::google, OAuthProvider::microsoft, OAuthProvider::github,
                                 OAuthProvider::discord, OAuthProvider::apple, OAuthProvider::facebook })
        if (name == providerName (provider))
            return provider;

    return OAuthProvider::google;
}
} // namespace auth
