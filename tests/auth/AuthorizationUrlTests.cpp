// Each provider's authorization address: parameters, their order, the fixed
// values and each provider's escaping, character for character.

#include "AuthorizationUrl.h"
#include "ProviderHosts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// One provider and the full address its builder must produce for the fixed request in the test
// below.
struct UrlCase
{
    const char* name;
    OAuthProvider provider;
    std::string expected;
};

// Lets gtest name a failing case by its name instead of dumping the struct.
void PrintTo (const UrlCase& c, std::ostream* os) { *os << c.name; }

// Fixed state and challenge values are spliced into the expected strings, so each address is
// compared whole.
const std::string state = "0123456789abcdef0123456789abcdef";
const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

class AuthorizationUrls : public testing::TestWithParam<UrlCase>
{
protected:
    // Every parameterized case builds against the same base. TearDown clears the override so later
    // tests see the built-in hosts.
    void SetUp() override    { auth::setProviderBaseUrlForTesting ("https://stand.in/"); }
    void TearDown() override { auth::setProviderBaseUrlForTesting ({}); }
};

TEST_P (AuthorizationUrls, CarryTheProvidersParametersInOrderWithItsEscaping)
{
    // The redirect is the loopback constant, so its escaped form in each expected string also pins
    // that constant.
    const auth::AuthorizationRequest request { "client.id-1", auth::loopbackRedirectUri, state, challenge };
    EXPECT_EQ (auth::buildAuthorizationUrl (GetParam().provider, request), GetParam().expected);
}

// The addresses differ per provider. Only Google writes lower-case escapes, puts redirect_uri
// before response_type and adds access_type=offline. Only Microsoft adds response_mode=query.
// GitHub sends no prompt, and Discord prompts for consent alone. Whole-string comparison catches
// any change of order or case.
INSTANTIATE_TEST_SUITE_P (Auth, AuthorizationUrls, testing::Values (
    UrlCase { "Google", OAuthProvider::google,
              "https://stand.in/google/o/oauth2/v2/auth?client_id=client.id-1"
              "&redirect_uri=http%3a%2f%2f127.0.0.1%3a8080%2fcallback&response_type=code"
              "&scope=openid%20email%20profile&state=" + state + "&access_type=offline"
              "&code_challenge=" + challenge + "&code_challenge_method=S256&prompt=select_account%20consent" },
    UrlCase { "Microsoft", OAuthProvider::microsoft,
              "https://stand.in/microsoft/common/oauth2/v2.0/authorize?client_id=client.id-1&response_type=code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fcallback"
              "&scope=openid%20profile%20email%20offline_access%20User.Read&response_mode=query"
              "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256&prompt=select_account" },
    UrlCase { "GitHub", OAuthProvider::github,
              "https://stand.in/github/login/oauth/authorize?client_id=client.id-1&response_type=code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fcallback&scope=read%3Auser%20user%3Aemail"
              "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256" },
    UrlCase { "Discord", OAuthProvider::discord,
              "https://stand.in/discord/oauth2/authorize?client_id=client.id-1&response_type=code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fcallback&scope=identify%20email"
              "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256&prompt=consent" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AuthorizationUrl, BuiltInHostsArePublicHttpsUnlessTheBuildNamesTheStandIns)
{
    auth::setProviderBaseUrlForTesting ({});
    // With the override cleared, each site must report a base for its build. It starts with a
    // loopback http address when the build defines QM_TESTS_HAVE_SERVICE_OVERRIDE and with https
    // otherwise, and it never ends in a slash.
    for (const auto site : { auth::ProviderSite::googleAccounts, auth::ProviderSite::googleApi,
                             auth::ProviderSite::microsoftLogin, auth::ProviderSite::microsoftGraph,
                             auth::ProviderSite::githubWeb, auth::ProviderSite::githubApi,
                             auth::ProviderSite::discordWeb })
    {
        const auto base = auth::providerBaseUrl (site);
#if defined (QM_TESTS_HAVE_SERVICE_OVERRIDE)
        // rfind from position 0 can match only at the start, so a result of 0 means the base
        // begins with the prefix.
        EXPECT_EQ (base.rfind ("http://127.0.0.1:", 0), 0u) << base;
#else
        EXPECT_EQ (base.rfind ("https://", 0), 0u) << base;
#endif
        EXPECT_NE (base.back(), '/');
    }
}

TEST (AuthorizationUrl, UrlEncodeKeepsOnlyUnreservedCharactersAndWritesLowerCaseEscapes)
{
    // Unreserved characters pass through unchanged. Every other byte, non-ASCII bytes and an
    // embedded NUL included, becomes its own lower-case percent escape. The NUL string is built
    // with an explicit length so the byte is not lost as a terminator.
    const std::pair<std::string, std::string> cases[] = {
        { "AZaz09-._~", "AZaz09-._~" },
        { "a b", "a%20b" },
        { "http://x/", "http%3a%2f%2fx%2f" },
        { "+&=?#%", "%2b%26%3d%3f%23%25" },
        { "\xc3\xa9", "%c3%a9" },
        { std::string ("\0", 1), "%00" },
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ (auth::urlEncode (text), encoded);
}

TEST (AuthorizationUrl, RedirectUriNamesTheLoopbackAddressAndTheCallbackPort)
{
    EXPECT_STREQ (auth::loopbackRedirectUri, "http://127.0.0.1:8080/callback");
    // 30 is the length of the literal above, so a stray trailing character also fails here.
    EXPECT_EQ (std::string (auth::loopbackRedirectUri).size(), 30u);
}
} // namespace
