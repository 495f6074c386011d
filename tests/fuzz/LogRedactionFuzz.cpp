// redactForLog on any text: it must not crash, must stay linear (libFuzzer's
// -timeout catches a slow input), and a credential put where the rules mask
// it must not survive, whatever text stands before and after it.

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
    return 0;
}
