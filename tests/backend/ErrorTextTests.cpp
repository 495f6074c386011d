// The two error rules and the cap on server text.

#include "BackendClient.h"
#include "ErrorText.h"
#include "NetworkErrorText.h"

#include <gtest/gtest.h>

namespace
{
using backendtests::networkError;

// One row of the table: the HTTP status and body fed to both rules, and the text each rule must
// build. The two expectations differ only when the body has both "error" and "message". Then the
// standard rule takes "message" and the short rule takes "error", as the first row shows.
struct ErrorCase
{
    const char* name;
    int status;
    const char* body;
    std::string standardText;
    std::string shortText;
};

// Makes gtest name each failing row by its name rather than printing the row's raw bytes.
void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorRules : public testing::TestWithParam<ErrorCase> {};

TEST_P (ErrorRules, BuildTheTextAndKeepTheStatus)
{
    const auto& c = GetParam();

    const auto standard = BackendClient::parseErrorResponse (c.body, c.status);
    EXPECT_EQ (standard.message, c.standardText);
    EXPECT_EQ (standard.statusCode, c.status);

    // The short rule must keep the same status as the standard one, even where its text differs.
    const auto brief = backend::shortErrorRule (c.body, c.status);
    EXPECT_EQ (brief.message, c.shortText);
    EXPECT_EQ (brief.statusCode, c.status);
}

INSTANTIATE_TEST_SUITE_P (Backend, ErrorRules, testing::Values (
    ErrorCase { "ErrorAndMessage", 404, R"({"error": "Not found", "message": "Project not found"})", "Project not found", "Not found" },
    ErrorCase { "ErrorOnly", 500, R"({"error": "Boom"})", "Boom", "Boom" },
    ErrorCase { "TextBody", 500, "Internal Server Error", "HTTP 500: Internal Server Error", "HTTP 500: Internal Server Error" },
    ErrorCase { "MessageWithoutError", 401, R"({"message": "Token expired"})", R"(HTTP 401: {"message": "Token expired"})",
                R"(HTTP 401: {"message": "Token expired"})" },
    ErrorCase { "EmptyBody", 502, "", "HTTP 502: ", "HTTP 502: " },
    ErrorCase { "NullError", 400, R"({"error": null})", "", "" },
    ErrorCase { "NoAnswer", 0, "", networkError, networkError }));

TEST (ServerTextCap, LongTextsAreCutOnWholeCharacters)
{
    const std::string longBody (5000, 'x');
    // The 5000-byte body is not JSON, so the message starts as "HTTP 500: " plus the body. Capping
    // leaves maxErrorTextLength characters plus "...", which is 3 more.
    const auto error = BackendClient::parseErrorResponse (longBody, 500);
    EXPECT_EQ (juce::String::fromUTF8 (error.message.c_str()).length(),
               static_cast<int> (backend::maxErrorTextLength) + 3);
    EXPECT_TRUE (juce::String (error.message).endsWith ("..."));

    // Three-byte characters: a byte-wise cut would leave half a character.
    std::string euros;
    // 400 characters of 3 bytes each, 1200 bytes in all. The cap counts characters, so the result
    // must still be valid UTF-8 and hold exactly the cap plus "...".
    for (int i = 0; i < 400; ++i)
        euros += "\xE2\x82\xAC";
    const auto capped = backend::capServerText (euros);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (capped.c_str(), static_cast<int> (capped.size())));
    EXPECT_EQ (juce::String::fromUTF8 (capped.c_str()).length(), static_cast<int> (backend::maxErrorTextLength) + 3);

    // Text within the cap comes back unchanged, with no "..." added.
    EXPECT_EQ (backend::capServerText ("short"), "short");
}
} // namespace
