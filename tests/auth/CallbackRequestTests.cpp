// Reading the browser's callback request and judging it against the sign-in's
// state: pure functions, so every refusal is checked here case by case.

#include "CallbackRequest.h"
#include "CallbackVerdict.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
using auth::CallbackRequestError;
using Kind = auth::CallbackVerdict::Kind;

// A minimal head: the request line, one Host header and the empty line that ends it. The method
// can be swapped to test method checks.
std::string requestWithTarget (const std::string& target, const std::string& method = "GET")
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
}

// "GET <target> HTTP/1.1" and the given header lines, nothing else.
std::string withHeaders (const std::string& target, const std::vector<std::string>& headers)
{
    // No Host header is added, so the byte counts in the size cases depend only on the target and
    // the given lines.
    auto head = "GET " + target + " HTTP/1.1\r\n";
    for (const auto& line : headers)
        head += line + "\r\n";
    return head + "\r\n";
}

struct ParseCase
{
    const char* name;
    std::string head;
    CallbackRequestError error;
};

void PrintTo (const ParseCase& c, std::ostream* os) { *os << c.name; }

// Only GET with the exact path /callback and HTTP/1.1 or 1.0 is accepted, with or without a query.
// Any other method, path, form or protocol is notACallback. A head without its empty line is
// incomplete. Query faults are malformedQuery: a pair without "=", an empty name or pair, a bad or
// cut escape, or an escaped NUL. Duplicates are found after percent-decoding, so %63ode counts as
// code.
class CallbackRequestParsing : public testing::TestWithParam<ParseCase> {};

TEST_P (CallbackRequestParsing, RefusesAnythingButAWellFormedCallback)
{
    EXPECT_EQ (auth::parseCallbackRequest (GetParam().head).error, GetParam().error);
}

// The size cases land on each limit. "GET " (4), "/callback?code=" (15) and " HTTP/1.1" (9) put 28
// bytes around the code, so a code of maxRequestLineBytes - 28 gives a request line of exactly the
// limit, and one more byte is tooLarge. "Cookie: " is 8 bytes, giving the same edge for a header
// line. maxHeaderLines lines pass and one more fails. Three 24 KiB cookies exceed the head even
// though one 16 KiB cookie passes.
INSTANTIATE_TEST_SUITE_P (Auth, CallbackRequestParsing, testing::Values (
    ParseCase { "codeAndState", requestWithTarget ("/callback?code=a&state=s"), CallbackRequestError::none },
    ParseCase { "noQuery", requestWithTarget ("/callback"), CallbackRequestError::none },
    ParseCase { "http10", "GET /callback?code=a HTTP/1.0\r\n\r\n", CallbackRequestError::none },
    ParseCase { "post", requestWithTarget ("/callback?code=a", "POST"), CallbackRequestError::notACallback },
    ParseCase { "lowerCaseMethod", requestWithTarget ("/callback?code=a", "get"), CallbackRequestError::notACallback },
    ParseCase { "otherPath", requestWithTarget ("/favicon.ico"), CallbackRequestError::notACallback },
    ParseCase { "longerPath", requestWithTarget ("/callbackx?code=a"), CallbackRequestError::notACallback },
    ParseCase { "pathBelow", requestWithTarget ("/callback/x?code=a"), CallbackRequestError::notACallback },
    ParseCase { "absoluteForm", requestWithTarget ("http://evil/callback?code=a"), CallbackRequestError::notACallback },
    ParseCase { "otherProtocol", "GET /callback?code=a HTTP/2\r\n\r\n", CallbackRequestError::notACallback },
    ParseCase { "doubleSpace", "GET  /callback?code=a HTTP/1.1\r\n\r\n", CallbackRequestError::notACallback },
    ParseCase { "garbage", "\x16\x03\x01\x02\xa5\x01\r\n\r\n", CallbackRequestError::notACallback },
    ParseCase { "noEndOfHead", "GET /callback?code=a HTTP/1.1\r\nHost: x\r\n", CallbackRequestError::incomplete },
    ParseCase { "empty", "", CallbackRequestError::incomplete },
    ParseCase { "duplicateState", requestWithTarget ("/callback?state=a&code=c&state=b"), CallbackRequestError::duplicateParameter },
    ParseCase { "duplicateAfterDecoding", requestWithTarget ("/callback?code=a&%63ode=b"), CallbackRequestError::duplicateParameter },
    ParseCase { "pairWithoutEquals", requestWithTarget ("/callback?code"), CallbackRequestError::malformedQuery },
    ParseCase { "emptyName", requestWithTarget ("/callback?=x"), CallbackRequestError::malformedQuery },
    ParseCase { "emptyPair", requestWithTarget ("/callback?code=a&&state=s"), CallbackRequestError::malformedQuery },
    ParseCase { "trailingAmpersand", requestWithTarget ("/callback?code=a&"), CallbackRequestError::malformedQuery },
    ParseCase { "badEscape", requestWithTarget ("/callback?code=%zz"), CallbackRequestError::malformedQuery },
    ParseCase { "cutEscape", requestWithTarget ("/callback?code=a%2"), CallbackRequestError::malformedQuery },
    ParseCase { "escapedNul", requestWithTarget ("/callback?code=a%00b"), CallbackRequestError::malformedQuery },
    ParseCase { "oversized", requestWithTarget ("/callback?code=" + std::string (auth::maxCallbackRequestBytes, 'a')),
                CallbackRequestError::tooLarge },
    // A browser's head: a long code, many headers and tens of kilobytes of cookies fit.
    ParseCase { "longestRequestLine", withHeaders ("/callback?code=" + std::string (auth::maxRequestLineBytes - 28, 'a'), {}),
                CallbackRequestError::none },
    ParseCase { "requestLineTooLong", withHeaders ("/callback?code=" + std::string (auth::maxRequestLineBytes - 27, 'a'), {}),
                CallbackRequestError::tooLarge },
    ParseCase { "browserCookies", withHeaders ("/callback?code=a", { "Cookie: " + std::string (16 * 1024, 'c') }),
                CallbackRequestError::none },
    ParseCase { "longestHeaderLine", withHeaders ("/callback?code=a", { "Cookie: " + std::string (auth::maxHeaderLineBytes - 8, 'c') }),
                CallbackRequestError::none },
    ParseCase { "headerLineTooLong", withHeaders ("/callback?code=a", { "Cookie: " + std::string (auth::maxHeaderLineBytes - 7, 'c') }),
                CallbackRequestError::tooLarge },
    ParseCase { "mostHeaderLines", withHeaders ("/callback?code=a", std::vector<std::string> (auth::maxHeaderLines, "X-A: b")),
                CallbackRequestError::none },
    ParseCase { "tooManyHeaderLines", withHeaders ("/callback?code=a", std::vector<std::string> (auth::maxHeaderLines + 1, "X-A: b")),
                CallbackRequestError::tooLarge },
    ParseCase { "headTooLarge", withHeaders ("/callback?code=a", std::vector<std::string> (3, "Cookie: " + std::string (24 * 1024, 'c'))),
                CallbackRequestError::tooLarge }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CallbackRequest, DecodesNamesAndValuesExactlyOnceInTheirOrder)
{
    // '+' becomes a space and %25 becomes a single %, whose following 2F stays text, so each value
    // is decoded once. Names are decoded too (sc%6Fpe is scope). Parameters keep the order they
    // arrived in.
    const auto request = auth::parseCallbackRequest (
        requestWithTarget ("/callback?state=s1&code=4%2F0ab+c%252F&sc%6Fpe=a%20b&xcode=1"));

    ASSERT_EQ (request.error, CallbackRequestError::none);
    const std::vector<std::pair<std::string, std::string>> expected {
        { "state", "s1" }, { "code", "4/0ab c%2F" }, { "scope", "a b" }, { "xcode", "1" } };
    EXPECT_EQ (request.parameters, expected);
    // value matches names exactly, so xcode does not answer for code. A name that is absent gives
    // the empty string.
    EXPECT_EQ (request.value ("code"), "4/0ab c%2F");
    EXPECT_EQ (request.value ("error"), "");
}

TEST (CallbackRequest, AHeadIsCompleteOnlyAtItsEmptyLine)
{
    // A head is complete only at CRLF CRLF; the CRLF after the request line alone is not enough.
    EXPECT_FALSE (auth::hasCompleteRequestHead ("GET /callback HTTP/1.1\r\n"));
    EXPECT_TRUE (auth::hasCompleteRequestHead ("GET /callback HTTP/1.1\r\n\r\n"));
}

// Expected outcome of judging one callback against the state s1: its kind, the result page the
// browser gets, the code passed on and the message for the user.
struct VerdictCase
{
    const char* name;
    std::string target;
    Kind kind;
    auth::ResultPage page;
    std::string code;
    std::string errorMessage;
};

void PrintTo (const VerdictCase& c, std::ostream* os) { *os << c.name; }

class CallbackVerdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P (CallbackVerdicts, OnlyThisSignInsStateEndsTheWait)
{
    const auto& c = GetParam();
    // Each target is parsed and then judged against the expected state s1.
    const auto verdict = auth::judgeCallback (auth::parseCallbackRequest (requestWithTarget (c.target)), "s1");

    EXPECT_EQ (verdict.kind, c.kind);
    EXPECT_EQ (verdict.page, c.page);
    EXPECT_EQ (verdict.code, c.code);
    EXPECT_EQ (verdict.errorMessage, c.errorMessage);
    // Both flags follow from kind: only a turned-away callback is a bad request, and only it
    // carries a reason.
    EXPECT_EQ (verdict.badRequest, c.kind == Kind::turnedAway);
    EXPECT_EQ (verdict.reason.empty(), c.kind != Kind::turnedAway);
}

// The state must equal s1 exactly, so s2, s11 and a missing state are all turned away with no code
// and no message, whether the callback carries a code or an error. A duplicate code is turned away
// as well. With the right state, an error wins over a code. access_denied shows the cancelled
// page. Other errors quote error_description when given and the error name otherwise. A missing or
// empty code is unusable.
INSTANTIATE_TEST_SUITE_P (Auth, CallbackVerdicts, testing::Values (
    VerdictCase { "code", "/callback?code=abc&state=s1", Kind::code, auth::ResultPage::success, "abc", "" },
    VerdictCase { "codeWrongState", "/callback?code=abc&state=s2", Kind::turnedAway, auth::ResultPage::failed, "", "" },
    VerdictCase { "codeLongerState", "/callback?code=abc&state=s11", Kind::turnedAway, auth::ResultPage::failed, "", "" },
    VerdictCase { "codeNoState", "/callback?code=abc", Kind::turnedAway, auth::ResultPage::failed, "", "" },
    VerdictCase { "errorNoState", "/callback?error=access_denied", Kind::turnedAway, auth::ResultPage::failed, "", "" },
    VerdictCase { "errorWrongState", "/callback?error=access_denied&state=x", Kind::turnedAway, auth::ResultPage::failed, "", "" },
    VerdictCase { "duplicateCode", "/callback?code=a&state=s1&code=b", Kind::turnedAway, auth::ResultPage::failed, "", "" },
    VerdictCase { "denied", "/callback?error=access_denied&state=s1", Kind::error, auth::ResultPage::cancelled, "",
                  "Authentication canceled by user." },
    VerdictCase { "errorWithDescription", "/callback?error=invalid_scope&error_description=bad%20scope&state=s1",
                  Kind::error, auth::ResultPage::failed, "", "OAuth authentication failed: bad scope" },
    VerdictCase { "errorWithoutDescription", "/callback?error=server_error&state=s1", Kind::error,
                  auth::ResultPage::failed, "", "OAuth authentication failed: server_error" },
    VerdictCase { "errorWinsOverCode", "/callback?code=abc&error=server_error&state=s1", Kind::error,
                  auth::ResultPage::failed, "", "OAuth authentication failed: server_error" },
    VerdictCase { "stateOnly", "/callback?state=s1", Kind::unusable, auth::ResultPage::failed, "",
                  "The browser returned no sign-in result. Please try again." },
    VerdictCase { "emptyCode", "/callback?code=&state=s1", Kind::unusable, auth::ResultPage::failed, "",
                  "The browser returned no sign-in result. Please try again." }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CallbackVerdict, WithoutAnExpectedStateNothingIsAccepted)
{
    // An empty expected state turns away even a callback whose state is also empty, so no callback
    // can complete a sign-in that has no state.
    const auto verdict = auth::judgeCallback (auth::parseCallbackRequest (requestWithTarget ("/callback?code=a&state=")), "");
    EXPECT_EQ (verdict.kind, Kind::turnedAway);
}

TEST (CallbackVerdict, ConstantTimeEqualsComparesEveryByteAndTheLength)
{
    // Covers equal strings, a difference in the last byte, unequal lengths with a common prefix,
    // one empty side, and two empty strings, which count as equal.
    EXPECT_TRUE (auth::constantTimeEquals ("abc", "abc"));
    EXPECT_FALSE (auth::constantTimeEquals ("abc", "abd"));
    EXPECT_FALSE (auth::constantTimeEquals ("abc", "ab"));
    EXPECT_FALSE (auth::constantTimeEquals ("", "a"));
    EXPECT_TRUE (auth::constantTimeEquals ("", ""));
}
} // namespace
