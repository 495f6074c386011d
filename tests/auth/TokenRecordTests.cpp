// Reading the token proxy's answers and completing a refreshed record from
// the stored one: pure functions, checked case by case.

#include "GoogleOAuth.h"
#include "RefreshedTokens.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// One token-proxy body and every field parseTokenResponse must read from it; name labels the
// generated test.
struct TokenCase
{
    const char* name;
    std::string body;
    bool success;
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn;
    std::string errorMessage;
};

// Lets gtest print a case by its name instead of dumping its strings.
void PrintTo (const TokenCase& c, std::ostream* os) { *os << c.name; }

class GoogleTokenResponses : public testing::TestWithParam<TokenCase> {};

TEST_P (GoogleTokenResponses, ReadAsTokensOrTheErrorDescription)
{
    const auto& c = GetParam();
    const auto result = GoogleOAuth::parseTokenResponse (c.body);
    EXPECT_EQ (result.success, c.success);
    EXPECT_EQ (result.accessToken, c.accessToken);
    EXPECT_EQ (result.refreshToken, c.refreshToken);
    EXPECT_EQ (result.expiresIn, c.expiresIn);
    EXPECT_EQ (result.errorMessage, c.errorMessage);
    // A token response never yields a user id or email, not even the tokens case, which carries an
    // id_token.
    EXPECT_TRUE (result.userId.empty() && result.email.empty());
}

// errorWins shows that an error field beats a present access_token. Any body that is not a JSON
// object, including an empty one and a bare 42, reads as an invalid response. A zero expires_in
// still succeeds, while a refresh token without an access token does not.
INSTANTIATE_TEST_SUITE_P (Auth, GoogleTokenResponses, testing::Values (
    TokenCase { "tokens", R"({"access_token":"a","refresh_token":"r","id_token":"i","expires_in":120})", true, "a", "r", 120, "" },
    TokenCase { "emptyObject", "{}", false, "", "", 0, "Missing access token in response" },
    TokenCase { "refreshTokenOnly", R"({"refresh_token":"r","expires_in":60})", false, "", "", 0, "Missing access token in response" },
    TokenCase { "zeroLifetime", R"({"access_token":"a","expires_in":0})", true, "a", "", 0, "" },
    TokenCase { "errorWins", R"({"error":"invalid_grant","error_description":"gone","access_token":"a"})", false, "", "", 0, "gone" },
    TokenCase { "errorWithoutDescription", R"({"error":"x"})", false, "", "", 0, "Unknown OAuth error" },
    TokenCase { "htmlPage", "<html>502 Bad Gateway</html>", false, "", "", 0, "Invalid token response" },
    TokenCase { "emptyBody", "", false, "", "", 0, "Invalid token response" },
    TokenCase { "bareValue", "42", false, "", "", 0, "Invalid token response" }),
    [] (const auto& info) { return std::string (info.param.name); });

// A complete stored record that each merge test draws missing fields from.
StoredToken storedRecord()
{
    StoredToken stored;
    stored.userId = "u1";
    stored.email = "ada@example.test";
    stored.accessToken = "old-access";
    stored.refreshToken = "old-refresh";
    stored.idToken = "old-id";
    return stored;
}

TEST (RefreshedTokens, KeepTheRefreshTokenUserAndEmailThatTheAnswerLeftOut)
{
    OAuthResult refreshed;
    refreshed.success = true;
    refreshed.accessToken = "new-access";
    refreshed.expiresIn = 3599;

    const auto merged = auth::mergeRefreshedTokens (storedRecord(), refreshed);
    EXPECT_TRUE (merged.success);
    EXPECT_EQ (merged.accessToken, "new-access");
    EXPECT_EQ (merged.expiresIn, 3599);
    EXPECT_EQ (merged.refreshToken, "old-refresh");
    EXPECT_EQ (merged.userId, "u1");
    EXPECT_EQ (merged.email, "ada@example.test");
    // The merge keeps refresh token, user and email from the stored record only where the answer
    // left them empty.
    EXPECT_EQ (merged.idToken, "") << "an id token belongs to its sign-in and is not carried over";
}

TEST (RefreshedTokens, TakeWhateverTheAnswerDidCarry)
{
    OAuthResult refreshed;
    refreshed.success = true;
    refreshed.accessToken = "new-access";
    refreshed.refreshToken = "rotated";
    refreshed.userId = "u2";
    refreshed.email = "new@example.test";

    const auto merged = auth::mergeRefreshedTokens (storedRecord(), refreshed);
    EXPECT_EQ (merged.refreshToken, "rotated");
    EXPECT_EQ (merged.userId, "u2");
    EXPECT_EQ (merged.email, "new@example.test");
}

// A result whose success is false comes back unchanged: nothing is filled in from the stored
// record.
TEST (RefreshedTokens, LeaveAFailedRefreshAsItIs)
{
    OAuthResult failed;
    failed.errorMessage = "Token refresh failed: HTTP POST failed";

    const auto merged = auth::mergeRefreshedTokens (storedRecord(), failed);
    EXPECT_FALSE (merged.success);
    EXPECT_EQ (merged.errorMessage, failed.errorMessage);
    EXPECT_TRUE (merged.refreshToken.empty() && merged.userId.empty());
}
} // namespace
