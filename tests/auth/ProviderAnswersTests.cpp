// What the providers' answers give: the id and e-mail rules of the four
// providers in one table, and the token answers' rules.

#include "GoogleOAuth.h"
#include "ProviderAnswers.h"
#include "RequestBodies.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
namespace answers = auth::answers;

// graph selects the Microsoft Graph reader.
enum class UserSource { graph, github, discord, google };

// One row of the user table. user is the body of the user answer, and emails is read only for
// GitHub.
struct UserCase
{
    const char* name;
    UserSource source;
    std::string user;
    std::string emails;         // GitHub's "/user/emails" answer
    bool success;
    std::string userId;
    std::string email;
    std::string errorMessage;
};

// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo (const UserCase& c, std::ostream* os) { *os << c.name; }

/** The user step of each provider, without the network. */
OAuthResult readUser (const UserCase& c)
{
    // Graph, Discord and Google each need one call. GitHub breaks out of the switch to its
    // two-step path below.
    switch (c.source)
    {
        case UserSource::graph:   return answers::readGraphUser (c.user);
        case UserSource::discord: return answers::readDiscordUser (c.user);
        case UserSource::google:  return answers::readGoogleUser (c.user);
        case UserSource::github:  break;
    }
    // GitHub's id comes from the user answer, and the e-mail comes from the separate address list.
    return answers::gitHubUserResult (answers::readGitHubUser (c.user), c.emails);
}

class UserRules : public testing::TestWithParam<UserCase> {};

TEST_P (UserRules, PickTheIdAndTheEmailAsEachProviderDoes)
{
    const auto& c = GetParam();
    const auto result = readUser (c);

    EXPECT_EQ (result.success, c.success);
    EXPECT_EQ (result.userId, c.userId);
    EXPECT_EQ (result.email, c.email);
    EXPECT_EQ (result.errorMessage, c.errorMessage);
    // Reading a user fills only the user fields, so the access token stays empty.
    EXPECT_TRUE (result.accessToken.empty()) << "a user answer carries no token";
}

using S = UserSource;
// A numeric id that must come out as the string "583231".
const std::string ghUser = R"({"id":583231,"login":"octo"})";

// Far deeper than any stack takes when a reader recurses once per level.
const std::string deeplyNested = std::string (100000, '[') + std::string (100000, ']');

// Two failures are kept apart. A body that will not parse gives "Invalid user info response",
// while a parsed body without a usable id gives "Missing user ID in response" and still keeps any
// e-mail it found. The Google rows accept only a non-empty string id, so the number 1089 fails.
// The GitHub rows show that the first primary and verified entry ends the search even when its
// address is empty. The 100000-level input must be refused as unreadable.
INSTANTIATE_TEST_SUITE_P (Auth, UserRules, testing::Values (
    // Microsoft Graph: userPrincipalName, else mail.
    UserCase { "GraphPrincipalNameWins", S::graph, R"({"id":"g1","userPrincipalName":"ada@contoso.test","mail":"a@mail.test"})", "",
               true, "g1", "ada@contoso.test", "" },
    UserCase { "GraphEmptyPrincipalNameFallsBackToMail", S::graph, R"({"id":"g1","userPrincipalName":"","mail":"a@mail.test"})", "",
               true, "g1", "a@mail.test", "" },
    UserCase { "GraphNeitherNameSucceedsWithoutEmail", S::graph, R"({"id":"g1","mail":null})", "",
               true, "g1", "", "" },
    UserCase { "GraphWithoutIdFails", S::graph, R"({"userPrincipalName":"ada@contoso.test"})", "",
               false, "", "ada@contoso.test", "Missing user ID in response" },
    UserCase { "GraphArrayHasNoId", S::graph, "[]", "", false, "", "", "Missing user ID in response" },
    UserCase { "GraphHtmlPageIsUnreadable", S::graph, "<html>502</html>", "", false, "", "", "Invalid user info response" },

    // GitHub: numeric id as digits; the first primary and verified address, else the login.
    UserCase { "GitHubPrimaryVerifiedAddress", S::github, ghUser,
               R"([{"email":"x@noreply.test","primary":false,"verified":true},{"email":"octo@example.test","primary":true,"verified":true}])",
               true, "583231", "octo@example.test", "" },
    UserCase { "GitHubPrimaryButUnverifiedAndVerifiedButNotPrimaryGiveTheLogin", S::github, ghUser,
               R"([{"email":"a@example.test","primary":true,"verified":false},{"email":"b@example.test","primary":false,"verified":true}])",
               true, "583231", "octo", "" },
    UserCase { "GitHubFirstMatchWithEmptyAddressGivesTheLoginEvenWithALaterMatch", S::github, ghUser,
               R"([{"email":"","primary":true,"verified":true},{"email":"late@example.test","primary":true,"verified":true}])",
               true, "583231", "octo", "" },
    UserCase { "GitHubNonObjectEntriesAreSkipped", S::github, ghUser,
               R"([7,"x",null,{"email":"octo@example.test","primary":true,"verified":true}])",
               true, "583231", "octo@example.test", "" },
    UserCase { "GitHubEmailListThatIsNoListGivesTheLogin", S::github, ghUser, R"({"message":"Bad credentials"})",
               true, "583231", "octo", "" },
    UserCase { "GitHubNoLoginAndNoAddressSucceedsWithoutEmail", S::github, R"({"id":"9"})", "[]",
               true, "9", "", "" },
    UserCase { "GitHubWithoutIdFails", S::github, R"({"message":"Bad credentials"})", "[]",
               false, "", "", "Missing user ID in response" },
    UserCase { "GitHubUnreadableUser", S::github, "not json", "[]", false, "", "", "Invalid user info response" },

    // Discord: email when non-empty, else the user name.
    UserCase { "DiscordEmail", S::discord, R"({"id":"80351110224678912","username":"nelly","email":"nelly@example.test","verified":false})", "",
               true, "80351110224678912", "nelly@example.test", "" },
    UserCase { "DiscordEmptyEmailGivesTheUserName", S::discord, R"({"id":"8","username":"nelly","email":""})", "",
               true, "8", "nelly", "" },
    UserCase { "DiscordMissingEmailGivesTheUserName", S::discord, R"({"id":"8","username":"nelly"})", "",
               true, "8", "nelly", "" },
    UserCase { "DiscordWithoutIdFails", S::discord, R"({"message":"401: Unauthorized","code":0})", "",
               false, "", "", "Missing user ID in response" },
    UserCase { "DiscordEmptyBodyIsUnreadable", S::discord, "", "", false, "", "", "Invalid user info response" },

    // Google: "id" and "email", neither required.
    UserCase { "GoogleIdAndEmail", S::google, R"({"id":"1089","email":"ada@gmail.test","verified_email":true})", "",
               true, "1089", "ada@gmail.test", "" },
    // Without a string id nobody signs in: an empty one would own every
    // record without one. Google's error answers are objects too.
    UserCase { "GoogleObjectWithoutAnIdFails", S::google, R"({"name":"Ada","email":"ada@gmail.test"})", "",
               false, "", "ada@gmail.test", "Missing user ID in response" },
    UserCase { "GoogleErrorAnswerFails", S::google, R"({"error":{"code":401,"message":"Invalid Credentials"}})", "",
               false, "", "", "Missing user ID in response" },
    UserCase { "GoogleEmptyIdFails", S::google, R"({"id":"","email":"ada@gmail.test"})", "",
               false, "", "ada@gmail.test", "Missing user ID in response" },
    UserCase { "GoogleIdThatIsNoStringFails", S::google, R"({"id":1089,"email":"ada@gmail.test"})", "",
               false, "", "ada@gmail.test", "Missing user ID in response" },
    UserCase { "GoogleArrayFails", S::google, "[]", "", false, "", "", "Missing user ID in response" },
    UserCase { "GoogleHtmlPageIsUnreadable", S::google, "<html>502</html>", "", false, "", "", "Invalid user info response" },
    UserCase { "GoogleDeepNestingIsUnreadable", S::google, deeplyNested, "", false, "", "", "Invalid user info response" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Microsoft's and Discord's expected lifetimes are kept apart because the two readings store large
// values differently.
struct TokenCase
{
    const char* name;
    std::string body;
    bool success;
    std::string errorMessage;
    std::int64_t microsoftExpiresIn;
    std::int64_t discordExpiresIn;
};

void PrintTo (const TokenCase& c, std::ostream* os) { *os << c.name; }

class FormTokenRules : public testing::TestWithParam<TokenCase> {};

TEST_P (FormTokenRules, ReadMicrosoftsAndDiscordsAnswers)
{
    const auto& c = GetParam();
    // The option pair {true, false} is the one this test treats as Microsoft's, and {false, true}
    // as Discord's; the same body goes through both.
    const auto microsoft = answers::readFormTokenAnswer (c.body, { true, false });
    const auto discord = answers::readFormTokenAnswer (c.body, { false, true });

    // Both results share every rule except the lifetime and the id token.
    for (const auto& result : { microsoft, discord })
    {
        EXPECT_EQ (result.success, c.success);
        EXPECT_EQ (result.errorMessage, c.errorMessage);
        // A token is present exactly when the answer succeeds.
        EXPECT_EQ (result.accessToken.empty(), ! c.success);
    }
    EXPECT_EQ (microsoft.expiresIn, c.microsoftExpiresIn);
    EXPECT_EQ (discord.expiresIn, c.discordExpiresIn);
    // NumberLifetime sends an id_token, yet Discord's result must still leave it empty.
    EXPECT_TRUE (discord.idToken.empty()) << "Discord's id token is never read";
}

// A text lifetime such as "604800" is read as a number, and a word such as "soon" gives 0.
// 99999999999 is kept by Microsoft but held at 2147483647 for Discord. A value past 64 bits stops
// at 9223372036854775807 for Microsoft. An error field wins over a present access token and uses
// error_description as the message, or "Unknown OAuth error" when there is none. 200 levels of
// nesting already count as unreadable.
INSTANTIATE_TEST_SUITE_P (Auth, FormTokenRules, testing::Values (
    TokenCase { "NumberLifetime", R"({"access_token":"at","refresh_token":"rt","id_token":"it","expires_in":3600})", true, "", 3600, 3600 },
    TokenCase { "TextLifetime", R"({"access_token":"at","expires_in":"604800"})", true, "", 604800, 604800 },
    TokenCase { "NoLifetime", R"({"access_token":"at"})", true, "", 0, 0 },
    TokenCase { "WordLifetime", R"({"access_token":"at","expires_in":"soon"})", true, "", 0, 0 },
    TokenCase { "LifetimeBeyond32Bits", R"({"access_token":"at","expires_in":"99999999999"})", true, "", 99999999999, 2147483647 },
    TokenCase { "LifetimeBeyond64Bits", R"({"access_token":"at","expires_in":"999999999999999999999999"})", true, "",
                9223372036854775807, 2147483647 },
    TokenCase { "ErrorWithDescription", R"({"error":"invalid_grant","error_description":"AADSTS70008: expired","access_token":"at"})",
                false, "AADSTS70008: expired", 0, 0 },
    TokenCase { "ErrorWithoutDescription", R"({"error":"invalid_client"})", false, "Unknown OAuth error", 0, 0 },
    TokenCase { "EmptyAccessToken", R"({"access_token":"","expires_in":3600})", false, "Missing access token in response", 0, 0 },
    TokenCase { "GatewayMessage", R"({"message":"Service Unavailable"})", false, "Missing access token in response", 0, 0 },
    TokenCase { "Array", "[]", false, "Missing access token in response", 0, 0 },
    TokenCase { "HtmlPage", "<html><body>Bad gateway</body></html>", false, "Invalid token response", 0, 0 },
    TokenCase { "EmptyBody", "", false, "Invalid token response", 0, 0 },
    TokenCase { "TooDeep", std::string (200, '[') + std::string (200, ']'), false, "Invalid token response", 0, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// One row for Google's token answer; accessToken and expiresIn are the values the result must
// carry.
struct GoogleTokenCase
{
    const char* name;
    std::string body;
    bool success;
    std::string errorMessage;
    std::string accessToken;
    std::int64_t expiresIn;
};

void PrintTo (const GoogleTokenCase& c, std::ostream* os) { *os << c.name; }

class GoogleTokenAnswers : public testing::TestWithParam<GoogleTokenCase> {};

TEST_P (GoogleTokenAnswers, ReadTheProxysAnswerAsAnAccessTokenOrAFailure)
{
    const auto& c = GetParam();
    // Called without an object, so this reads a body with no network or sign-in state behind it.
    const auto result = GoogleOAuth::parseTokenResponse (c.body);

    EXPECT_EQ (result.success, c.success);
    EXPECT_EQ (result.errorMessage, c.errorMessage);
    EXPECT_EQ (result.accessToken, c.accessToken);
    EXPECT_EQ (result.expiresIn, c.expiresIn);
    // A token answer sets no user fields.
    EXPECT_TRUE (result.userId.empty() && result.email.empty());
}

// Zero is a valid lifetime here, and "7200" as text reads as 7200. In ErrorWinsOverToken the token
// "at" in the body must not reach the result.
INSTANTIATE_TEST_SUITE_P (Auth, GoogleTokenAnswers, testing::Values (
    GoogleTokenCase { "AllTokens", R"({"access_token":"at","refresh_token":"rt","id_token":"it","expires_in":3599})",
                      true, "", "at", 3599 },
    GoogleTokenCase { "EmptyObject", "{}", false, "Missing access token in response", "", 0 },
    GoogleTokenCase { "Array", "[]", false, "Missing access token in response", "", 0 },
    GoogleTokenCase { "GatewayMessage", R"({"message":"Service Unavailable"})", false, "Missing access token in response", "", 0 },
    GoogleTokenCase { "EmptyAccessToken", R"({"access_token":"","refresh_token":"rt","expires_in":3599})",
                      false, "Missing access token in response", "", 0 },
    GoogleTokenCase { "ZeroLifetime", R"({"access_token":"at","expires_in":0})", true, "", "at", 0 },
    GoogleTokenCase { "TextLifetime", R"({"access_token":"at","expires_in":"7200"})", true, "", "at", 7200 },
    GoogleTokenCase { "ErrorWinsOverToken", R"({"error":"invalid_grant","error_description":"Bad Request","access_token":"at"})",
                      false, "Bad Request", "", 0 },
    GoogleTokenCase { "ErrorWithoutDescription", R"({"error":"invalid_grant"})", false, "Unknown OAuth error", "", 0 },
    GoogleTokenCase { "HtmlPage", "<html><body>502 Bad Gateway</body></html>", false, "Invalid token response", "", 0 },
    GoogleTokenCase { "NestedDeeperThanTheReaderTakes", std::string (200, '[') + std::string (200, ']'),
                      false, "Invalid token response", "", 0 },
    GoogleTokenCase { "NestedDeeperThanAnyStack", deeplyNested, false, "Invalid token response", "", 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The refresh token, id token and expires_in are ignored even when GitHub sends them, so expiresIn
// stays 0. The error answer has no description, so it gives the stock message.
TEST (GitHubTokenAnswer, CarriesOnlyTheAccessTokenWhichDoesNotExpire)
{
    const auto ok = answers::readGitHubTokenAnswer (R"({"access_token":"gho_x","refresh_token":"r","expires_in":28800,"id_token":"i"})");
    EXPECT_TRUE (ok.success);
    EXPECT_EQ (ok.accessToken, "gho_x");
    EXPECT_TRUE (ok.refreshToken.empty());
    EXPECT_TRUE (ok.idToken.empty());
    EXPECT_EQ (ok.expiresIn, 0);

    EXPECT_EQ (answers::readGitHubTokenAnswer (R"({"error":"bad_verification_code"})").errorMessage, "Unknown OAuth error");
    EXPECT_EQ (answers::readGitHubTokenAnswer (R"({"token_type":"bearer"})").errorMessage, "Missing access token in response");
    EXPECT_EQ (answers::readGitHubTokenAnswer ("Bad Gateway").errorMessage, "Invalid token response");
}

// One value spliced raw into the token answer, with the token it must yield.
struct AccessTokenCase
{
    const char* name;
    std::string value;          // the JSON under "access_token"
    std::string accessToken;    // what is read; empty: the answer fails
};

void PrintTo (const AccessTokenCase& c, std::ostream* os) { *os << c.name; }

class AccessTokenValues : public testing::TestWithParam<AccessTokenCase> {};

TEST_P (AccessTokenValues, AreATokenInEveryProvidersAnswerOnlyAsANonEmptyString)
{
    const auto& c = GetParam();
    // The value is pasted unquoted, so each case carries its own JSON quoting.
    const auto body = R"({"access_token":)" + c.value + R"(,"refresh_token":"rt","id_token":"it","expires_in":3600})";

    // The readers of the code exchange and of the refresh alike.
    const std::pair<const char*, OAuthResult> readers[] {
        { "Google", GoogleOAuth::parseTokenResponse (body) },
        { "Microsoft", answers::readFormTokenAnswer (body, { true, false }) },
        { "Discord", answers::readFormTokenAnswer (body, { false, true }) },
        { "GitHub", answers::readGitHubTokenAnswer (body) },
    };

    // An empty expected token stands for "this answer fails".
    const bool isToken = ! c.accessToken.empty();
    for (const auto& [provider, result] : readers)
    {
        SCOPED_TRACE (provider);
        EXPECT_EQ (result.success, isToken);
        EXPECT_EQ (result.accessToken, c.accessToken);
        EXPECT_EQ (result.errorMessage, isToken ? "" : "Missing access token in response");
        if (! isToken)
        {
            // Although the body always holds refresh_token, id_token and expires_in, a failed
            // result must drop all three.
            EXPECT_TRUE (result.refreshToken.empty() && result.idToken.empty() && result.expiresIn == 0)
                << "a failure carries nothing of the answer";
        }
    }
}

// Only a non-empty JSON string is a token: "12345" in quotes passes while the bare number 12345,
// fractions, arrays, objects, booleans and null all fail.
INSTANTIATE_TEST_SUITE_P (Auth, AccessTokenValues, testing::Values (
    AccessTokenCase { "String", R"("ya29.a0")", "ya29.a0" },
    AccessTokenCase { "DigitsAsString", R"("12345")", "12345" },
    AccessTokenCase { "EmptyString", R"("")", "" },
    AccessTokenCase { "Number", "12345", "" },
    AccessTokenCase { "Fraction", "1.5", "" },
    AccessTokenCase { "Array", R"(["ya29.a0"])", "" },
    AccessTokenCase { "EmptyArray", "[]", "" },
    AccessTokenCase { "Object", R"({"token":"ya29.a0"})", "" },
    AccessTokenCase { "True", "true", "" },
    AccessTokenCase { "False", "false", "" },
    AccessTokenCase { "Null", "null", "" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The expected body shows '~', '+', '/' and ':' escaped, '-', '_' and '.' kept, a space as %20
// rather than '+', upper-case hex digits, and pairs joined by '&' in the order given.
TEST (FormRequestBody, EscapesEveryValueByteButLettersDigitsAndTheUnreservedFew)
{
    EXPECT_EQ (auth::formRequestBody ({ { "code", "a~b+c/d-e_f.g" }, { "redirect_uri", "http://127.0.0.1:8080/callback" },
                                        { "scope", "openid User.Read" }, { "client_secret", "two\r\nlines" } }),
               "code=a%7Eb%2Bc%2Fd-e_f.g&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fcallback"
               "&scope=openid%20User.Read&client_secret=two%0D%0Alines");
}
} // namespace
