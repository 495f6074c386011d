// redactForLog and the Logger's e-mail masking on any text: they must not
// crash, must stay linear (libFuzzer's -timeout catches a slow input), and a
// credential or an address put where the rules mask it must not survive,
// whatever text stands before and after it.

#include "FuzzCheck.h"
#include "LogRedaction.h"

#include <array>

namespace
{
constexpr std::array<const char*, 10> keys { "token", "code", "state", "client_secret", "sig",
                                             "access_token", "refreshToken", "password", "id_token",
                                             "code_verifier" };

bool isAsciiAlphanumeric (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// What masking promises for any text: nothing is masked twice, each address
// grows by at most "***", and no "@" is left with a name and a domain around it.
void checkEmailMasking (const std::string& raw)
{
    const auto masked = maskEmailAddresses (raw);
    fuzz::require (maskEmailAddresses (masked) == masked, "masking twice changes nothing");

    std::size_t ats = 0;
    for (std::size_t i = 0; i < masked.size(); ++i)
    {
        if (masked[i] != '@')
            continue;
        ++ats;
        const bool nameBefore = i > 0 && isAsciiAlphanumeric (masked[i - 1]);
        const bool domainAfter = i + 1 < masked.size() && isAsciiAlphanumeric (masked[i + 1]);
        fuzz::require (! (nameBefore && domainAfter), "no address is left in the clear");
    }
    fuzz::require (masked.size() <= raw.size() + 3 * ats, "an address grows by the mask at most");
}

// Text around the credential: anything but quotes and backslashes, which
// would let it open a JSON string that swallows the member the credential is
// in, and 'Q', which marks the credential.
std::string surroundingText (std::string text)
{
    for (auto& c : text)
        if (c == '"' || c == '\\' || c == 'Q')
            c = '_';
    return text;
}

std::string placed (std::uint8_t form, const std::string& key, const std::string& secret, const std::string& gap)
{
    switch (form % 5)
    {
        case 0:  return key + "=" + secret;
        case 1:  return "\"" + key + "\"" + gap + ":" + gap + "\"" + secret + "\"";
        case 2:  return "\"" + key + "\":" + secret;
        case 3:  return "Authorization: Bearer" + (gap.empty() ? std::string (" ") : gap) + secret;
        default: return "https://acct.blob.core.windows.net/c/b.wav?sv=1&" + key + "=" + secret;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto raw = fuzz::textOf (data, size);
    const auto redacted = redactForLog (raw);

    // Each rewrite puts at most "?<redacted>" in place of at least "http://?".
    fuzz::require (redacted.size() <= 3 * raw.size() + 16, "output grows at most linearly");

    fuzz::InputReader input (data, size);
    const auto form = input.byte();
    const auto& key = keys[input.byte() % keys.size()];
    const auto gap = std::string (input.byte() % 4, ' ');

    std::string secret = "Q7";
    for (const auto c : input.until ('\0'))
        if (isAsciiAlphanumeric (c))
            secret += c;

    const auto before = surroundingText (input.until ('\0'));
    const auto after = surroundingText (input.rest());

    const auto line = before + " " + placed (form, key, secret, gap) + " " + after;
    const auto out = redactForLog (line);
    fuzz::require (out.find (secret) == std::string::npos, "a placed credential is masked");

    checkEmailMasking (raw);
    const auto addressLine = maskEmailAddresses (before + " " + secret + "@example.test " + after);
    fuzz::require (addressLine.find (secret) == std::string::npos, "a placed address is masked");
    return 0;
}
