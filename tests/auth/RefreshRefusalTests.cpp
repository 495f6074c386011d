// Whether a failed refresh refused the credential for good: the rule over a
// token endpoint's answer, and each refreshing provider against the
// stand-ins' token endpoints refusing a token, failing for now and not
// answering at all. A session deletes a stored credential only on a refusal.

#include "OAuthManager.h"
#include "ProviderAnswers.h"
#include "StandInSignIn.h"

#include <gtest/gtest.h>

namespace
{
using authtests::objectOf;

TEST (RefreshRefusal, OnlyABadGrantOrClientAnswerRefusesForGood)
{
    const struct { int status; const char* body; bool refused; } cases[] {
        { 400, R"({"error":"invalid_grant"})", true },
        { 400, R"({"error":"invalid_request"})", true },
        { 401, R"({"error":"invalid_client"})", true },
        { 400, "<html>bad request</html>", true },
        { 200, R"({"error":"invalid_grant","error_description":"revoked"})", true },
        { 500, R"({"error":"invalid_grant"})", true },
        { 503, R"({"error":"temporarily_unavailable"})", false },
        { 429, R"({"error":"slow_down"})", false },
        { 500, "<html>internal error</html>", false },
        { 502, "", false },
        { 200, R"({"error":"server_error"})", false },
        { 200, R"(["invalid_grant"])", false },
        { 0, "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (auth::answers::refusesGrant (c.status, c.body), c.refused) << c.status << " " << c.body;
}

struct RefreshingProvider
{
    const char* name;
    OAuthProvider provider;
    const char* tokenPath;
};

void PrintTo (const RefreshingProvider& c, std::ostream* os) { *os << c.name; }

class RefreshRefusalOf : public authtests::StandInSignIn, public testing::WithParamInterface<RefreshingProvider>
{
protected:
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
        return StandInSignIn::refresh (*createOAuthManager (GetParam().provider), refreshToken);
    }
};

TEST_P (RefreshRefusalOf, AnUnknownTokenIsRefusedAndAFailureForNowIsNot)
{
    const auto unknown = refresh ("refresh-token-the-provider-never-issued");
    EXPECT_FALSE (unknown.success);
    EXPECT_TRUE (unknown.refusedForGood) << unknown.errorMessage;

    faultNext (objectOf ({ { "status", 503 }, { "body", objectOf ({ { "error", "temporarily_unavailable" } }) } }));
    const auto unavailable = refresh ("refresh-token-the-provider-never-issued");
    EXPECT_FALSE (unavailable.success);
    EXPECT_FALSE (unavailable.refusedForGood) << unavailable.errorMessage;

    faultNext (objectOf ({ { "drop", true } }));
    const auto unanswered = refresh ("refresh-token-the-provider-never-issued");
    EXPECT_FALSE (unanswered.success);
    EXPECT_EQ (unanswered.errorMessage, "Token refresh failed: HTTP POST failed");
    EXPECT_FALSE (unanswered.refusedForGood);
}

INSTANTIATE_TEST_SUITE_P (Auth, RefreshRefusalOf, testing::Values (
    RefreshingProvider { "Google", OAuthProvider::google, "/api/auth/token-exchange" },
    RefreshingProvider { "Microsoft", OAuthProvider::microsoft, "/microsoft/common/oauth2/v2.0/token" },
    RefreshingProvider { "Discord", OAuthProvider::discord, "/discord/api/oauth2/token" }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
