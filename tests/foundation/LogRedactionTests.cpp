#include "LogRedaction.h"

#include <gtest/gtest.h>

namespace
{
struct RedactionCase { const char* input; const char* expected; };

class LogRedaction : public testing::TestWithParam<RedactionCase> {};

TEST_P (LogRedaction, RemovesCredentialsAndKeepsTheRest)
{
    EXPECT_EQ (redactForLog (GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Redaction, LogRedaction, testing::Values (
    RedactionCase { "plain text stays", "plain text stays" },
    RedactionCase { "GET https://acct.blob.core.windows.net/c/a%20b.wav?sv=2021&sig=abc%2Bdef done",
                    "GET https://acct.blob.core.windows.net/c/a%20b.wav?<redacted> done" },
    RedactionCase { "redirect http://127.0.0.1:8080/callback?code=xyz&state=123#frag",
                    "redirect http://127.0.0.1:8080/callback?<redacted>" },
    RedactionCase { "body code=abc123&state=s1&grant_type=authorization_code",
                    "body code=***&state=***&grant_type=authorization_code" },
    RedactionCase { R"({"oauthProvider": "google", "oauthToken": "ya29.secret", "projectId": "p1"})",
                    R"({"oauthProvider": "google", "oauthToken": "***", "projectId": "p1"})" },
    RedactionCase { R"({"access_token":"a.b.c","refresh_token":"r1","expires_in":3599})",
                    R"({"access_token":"***","refresh_token":"***","expires_in":3599})" },
    RedactionCase { "Authorization: Bearer eyJhbGciOi.x.y", "Authorization: Bearer ***" },
    RedactionCase { "client_secret=s3cr3t", "client_secret=***" },
    RedactionCase { "barcode=12 encode=yes", "barcode=12 encode=yes" }));

TEST (LogRedaction, EscapedQuotesInsideAJsonTokenDoNotLeakItsTail)
{
    const auto out = redactForLog (R"({"id_token": "abc\"def", "x": 1})");
    EXPECT_EQ (out.find ("def"), std::string::npos) << out;
}
} // namespace
