// The PKCE values and the state of a sign-in: their forms, and the S256
// challenge against the published RFC 7636 example.

#include "Pkce.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace
{
// An empty text also passes, because find_first_not_of then finds nothing.
bool onlyUrlSafeBase64 (const std::string& text)
{
    return text.find_first_not_of ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
}

TEST (Pkce, ChallengeOfTheRfc7636ExampleVerifierIsThePublishedOne)
{
    // RFC 7636, appendix B: the 32 octets, their verifier and its S256 challenge.
    const std::uint8_t octets[] = { 116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186,
                                    22, 212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121 };
    // Encodes the 32 octets and checks the result against the expected string. value_or("") turns
    // a missing challenge into a failed compare rather than a throw.
    const auto verifier = auth::base64UrlWithoutPadding (octets, sizeof (octets));
    EXPECT_EQ (verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ (auth::codeChallengeS256 (verifier).value_or (""), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST (Pkce, Base64UrlLeavesOutPaddingForEveryRemainder)
{
    // Lengths 0 to 4 cover every remainder modulo 3. Without padding, n bytes give ceil(4n/3)
    // characters, so 1 byte gives 2, 2 give 3, 3 give 4 and 4 give 6.
    const std::uint8_t bytes[] = { 0xfb, 0xff, 0xfe, 0x00 };
    EXPECT_EQ (auth::base64UrlWithoutPadding (bytes, 0), "");
    EXPECT_EQ (auth::base64UrlWithoutPadding (bytes, 1), "-w");
    EXPECT_EQ (auth::base64UrlWithoutPadding (bytes, 2), "-_8");
    EXPECT_EQ (auth::base64UrlWithoutPadding (bytes, 3), "-__-");
    EXPECT_EQ (auth::base64UrlWithoutPadding (bytes, 4), "-__-AA");
}

// 43 unpadded characters are exactly what 32 bytes give, since 31 bytes give 42 and 33 give 44.
TEST (Pkce, VerifiersAre43UrlSafeCharactersAndNeverRepeat)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        const auto verifier = auth::makeCodeVerifier();
        ASSERT_TRUE (verifier.has_value());
        EXPECT_EQ (verifier->size(), 43u);
        EXPECT_TRUE (onlyUrlSafeBase64 (*verifier)) << *verifier;
        // insert's second member is false on a repeat, so any duplicate among the 50 draws fails.
        EXPECT_TRUE (seen.insert (*verifier).second);

        // A SHA-256 digest is 32 bytes, so the challenge must also come out at 43 characters.
        const auto challenge = auth::codeChallengeS256 (*verifier);
        ASSERT_TRUE (challenge.has_value());
        EXPECT_EQ (challenge->size(), 43u);
        EXPECT_TRUE (onlyUrlSafeBase64 (*challenge));
    }
}

TEST (Pkce, StatesAre32LowerCaseHexDigitsAndNeverRepeat)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        const auto state = auth::makeState();
        ASSERT_TRUE (state.has_value());
        EXPECT_EQ (state->size(), 32u);
        // Any upper-case or non-hex character makes find_first_not_of return a position other than
        // npos.
        EXPECT_EQ (state->find_first_not_of ("0123456789abcdef"), std::string::npos) << *state;
        EXPECT_TRUE (seen.insert (*state).second);
    }
}
} // namespace
