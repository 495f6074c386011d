// Whether a failed refresh refused the credential for good: the rule over a
// token endpoint's answer, and each refreshing provider against the
// stand-ins' token endpoints refusing a token, failing for now, answering
// without a token and not answering at all. A session deletes a stored
// credential only on a refusal.

#include "OAuthManager.h"
#include "ProviderAnswers.h"
#include "StandInSignIn.h"

#include <gtest/gtest.h>

namespace
{
using authtests::objectOf;

// Every row gives a status and a body, and whether the answer refuses the grant. Per the table,
// only a JSON object whose error is exactly invalid_grant counts, with status 200 or 400, never
// 500. The word in a description, in an array or under a 5xx status does not count, and neither
// does a status alone.
TEST (RefreshRefusal, OnlyTheProvidersRefusalOfTheGrantRefusesForGood)
{
    const struct { int status; const char* body; bool refused; } cases[] {
        // Each provider's own refusal of a revoked or unknown refresh token.
        { 400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})", true },
        { 400, R"({"error":"invalid_grant","error_description":"AADSTS70008: The refresh token has expired.","error_codes":[70008]})", true },
        { 400, R"({"error":"invalid_grant","error_description":"Invalid \"refresh_token\" in request."})", true },
        { 200, R"({"error":"invalid_grant"})", true },
        // A status alone, another error code or a server failure says nothing
        // about the grant.
        { 400, R"({"error":"invalid_request"})", false },
        { 401, R"({"error":"invalid_client"})", false },
        { 400, R"({"error":"invalid_request","error_description":"not an invalid_grant"})", false },
        { 400, "<html>bad request</html>", false },
        { 401, "", false },
        { 500, R"({"error":"invalid_grant"})", false },
        { 503, R"({"message":"Service Unavailable"})", false },
        { 503, R"({"error":"temporarily_unavailable"})", false },
        { 429, R"({"error":"slow_down"})", false },
        { 500, "<html>internal error</html>", false },
        { 502, "", false },
        { 200, R"({"error":"server_error"})", false },
        { 200, R"(["invalid_grant"])", false },
        { 0, "", false },
    };

    // Status and body go into each failure message so the failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ (auth::answers::refusesGrant (c.status, c.body), c.refused) << c.status << " " << c.body;
}

// The name also names the test instance. tokenPath is the server path that faultNext attaches a
// fault to.
struct RefreshingProvider
{
    const char* name;
    OAuthProvider provider;
    const char* tokenPath;
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo (const RefreshingProvider& c, std::ostream* os) { *os << c.name; }

class RefreshRefusalOf : public authtests::StandInSignIn, public testing::WithParamInterface<RefreshingProvider>
{
protected:
    // The fault must hold an object, as objectOf gives, for the path to be set on it. An ASSERT
    // here only leaves this helper, so the test goes on after a failed post.
    void faultNext (juce::var fault)
    {
        fault.getDynamicObject()->setProperty ("path", juce::String (GetParam().tokenPath));
        const auto answer = backendtests::plainHttp ("POST", standIn.getBaseUrl() + "/__test/fault",
                                                     { "Content-Type: application/json" },
                                                     juce::JSON::toString (fault).toStdString());
        ASSERT_EQ (answer.status, 200) << answer.body;
    }

    OAuthResult refresh (const std::string& refreshToken)
    {
        // Makes a fresh manager on each call. It lives until the end of this statement.
        return StandInSignIn::refresh (*createOAuthManager (GetParam().provider), refreshToken);
    }
};

TEST_P (RefreshRefusalOf, AnUnknownTokenIsRefusedAndAFailureForNowIsNot)
{
    // Without a fault, the server itself refuses a token it never issued.
    const auto unknown = refresh ("refresh-token-the-provider-never-issued");
    EXPECT_FALSE (unknown.success);
    EXPECT_TRUE (unknown.refusedForGood) << unknown.errorMessage;

    // A null message means the message is not checked, only that the failure was not a refusal.
    const struct { const char* name; juce::var fault; const char* errorMessage; } forNow[] {
        { "503 without an error", objectOf ({ { "status", 503 }, { "body", objectOf ({ { "message", "Service Unavailable" } }) } }),
          "Missing access token in response" },
        { "200 without a token", objectOf ({ { "status", 200 }, { "body", objectOf ({ { "token_type", "Bearer" } }) } }),
          "Missing access token in response" },
        { "503 temporarily unavailable", objectOf ({ { "status", 503 }, { "body", objectOf ({ { "error", "temporarily_unavailable" } }) } }),
          nullptr },
        { "401 invalid client", objectOf ({ { "status", 401 }, { "body", objectOf ({ { "error", "invalid_client" } }) } }),
          nullptr },
        { "no answer", objectOf ({ { "drop", true } }), "Token refresh failed: HTTP POST failed" },
    };

    for (const auto& c : forNow)
    {
        // Set again before each refresh, since each fault is for the next request to the token
        // path.
        faultNext (c.fault);
        const auto result = refresh ("refresh-token-the-provider-never-issued");
        EXPECT_FALSE (result.success) << c.name;
        EXPECT_FALSE (result.refusedForGood) << c.name << ": " << result.errorMessage;
        // A failed refresh hands back neither token, so a caller has nothing to store.
        EXPECT_TRUE (result.accessToken.empty() && result.refreshToken.empty()) << c.name;
        if (c.errorMessage != nullptr)
        {
            EXPECT_EQ (result.errorMessage, c.errorMessage) << c.name;
        }
    }
}

// Each instance takes its provider's name, such as
// Auth/RefreshRefusalOf.AnUnknownTokenIsRefusedAndAFailureForNowIsNot/Google.
INSTANTIATE_TEST_SUITE_P (Auth, RefreshRefusalOf, testing::Values (
    RefreshingProvider { "Google", OAuthProvider::google, "/api/auth/token-exchange" },
    RefreshingProvider { "Microsoft", OAuthProvider::microsoft, "/microsoft/common/oauth2/v2.0/token" },
    RefreshingProvider { "Discord", OAuthProvider::discord, "/discord/api/oauth2/token" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
