/*
 * Checks the log helpers against fixed inputs and outputs. redactForLog hides credentials in URLs,
 * form bodies, JSON and headers; maskEmailAddresses keeps only the first character and the domain
 * of each address; and capForLog cuts text to a number of whole characters and reports how many
 * bytes were cut. Long inputs of about a megabyte are redacted on a thread with a 256 KB stack
 * under a 20-second limit, so deep recursion or a scan worse than linear fails the test.
 * Parameters print by name only, keeping huge inputs out of failure output.
 */
#include "LogRedaction.h"

#include <CaseText.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <optional>
#include <string>

namespace
{
struct RedactionCase { const char* name; const char* input; const char* expected; };

class LogRedaction : public testing::TestWithParam<RedactionCase> {};

TEST_P (LogRedaction, RemovesCredentialsAndKeepsTheRest)
{
    EXPECT_EQ (redactForLog (GetParam().input), GetParam().expected);
}

// Everything after a ? up to the next space goes, along with any fragment; form and JSON values
// become ***, while grant_type, expires_in and keys that merely end in code, such as barcode and
// encode, are left as they are.
INSTANTIATE_TEST_SUITE_P (Redaction, LogRedaction, testing::Values (
    RedactionCase { "PlainText", "plain text stays", "plain text stays" },
    RedactionCase { "BlobSignature", "GET https://acct.blob.core.windows.net/c/a%20b.wav?sv=2021&sig=abc%2Bdef done",
                    "GET https://acct.blob.core.windows.net/c/a%20b.wav?<redacted> done" },
    RedactionCase { "CallbackQuery", "redirect http://127.0.0.1:8080/callback?code=xyz&state=123#frag",
                    "redirect http://127.0.0.1:8080/callback?<redacted>" },
    RedactionCase { "FormBody", "body code=abc123&state=s1&grant_type=authorization_code",
                    "body code=***&state=***&grant_type=authorization_code" },
    RedactionCase { "JsonOauthToken", R"({"oauthProvider": "google", "oauthToken": "ya29.secret", "projectId": "p1"})",
                    R"({"oauthProvider": "google", "oauthToken": "***", "projectId": "p1"})" },
    RedactionCase { "JsonTokenFields", R"({"access_token":"a.b.c","refresh_token":"r1","expires_in":3599})",
                    R"({"access_token":"***","refresh_token":"***","expires_in":3599})" },
    RedactionCase { "BearerHeader", "Authorization: Bearer eyJhbGciOi.x.y", "Authorization: Bearer ***" },
    RedactionCase { "ClientSecret", "client_secret=s3cr3t", "client_secret=***" },
    RedactionCase { "WordsEndingInCode", "barcode=12 encode=yes", "barcode=12 encode=yes" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (LogRedaction, EscapedQuotesInsideAJsonTokenDoNotLeakItsTail)
{
    const auto out = redactForLog (R"({"id_token": "abc\"def", "x": 1})");
    // The value runs past the escaped quote, so no byte of its tail, def, may survive.
    EXPECT_EQ (out.find ("def"), std::string::npos) << out;
}
} // namespace

namespace
{
// Redacts on a thread with a small stack, as a worker thread of a host may
// have, and gives up waiting after a time that only a scan worse than linear
// could need for a few MB.
class RedactionOnSmallStack : public juce::Thread
{
public:
    explicit RedactionOnSmallStack (std::string text)
        : juce::Thread ("redaction", 256 * 1024), input (std::move (text))
    {
    }

    // Stops the worker before its members are destroyed, in case redact gave up waiting.
    ~RedactionOnSmallStack() override { stopThread (60000); }

    std::optional<std::string> redact()
    {
        // No output means the thread did not start, did not end within 20 s, or ended without
        // setting finished; finished is atomic because the worker writes it and the test thread
        // reads it.
        if (! startThread() || ! waitForThreadToExit (20000) || ! finished)
            return std::nullopt;
        return output;
    }

    void run() override
    {
        output = redactForLog (input);
        finished = true;
    }

private:
    const std::string input;
    std::string output;
    std::atomic<bool> finished { false };
};

std::string repeated (const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve (piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct LongInputCase { const char* name; testsupport::CaseText input; testsupport::CaseText expected; };

// gtest prints a parameter through PrintTo; printing just the name keeps megabyte-long texts out
// of the failure output.
void PrintTo (const LongInputCase& c, std::ostream* os) { *os << c.name; }

class LongInputRedaction : public testing::TestWithParam<LongInputCase> {};

TEST_P (LongInputRedaction, FinishesInLinearTimeOnASmallStack)
{
    RedactionOnSmallStack redaction (GetParam().input.get());
    const auto out = redaction.redact();
    ASSERT_TRUE (out.has_value()) << "redaction did not finish in time";
    EXPECT_EQ (*out, GetParam().expected.get());
}

using testsupport::CaseText;

// 256 * 1024 = 262144 bytes: the four of them in the first case make one megabyte.
std::string quarterMB() { return std::string (256 * 1024, 'S'); }

CaseText repeatedLater (const char* piece, std::size_t times)
{
    return CaseText::madeBy ([piece, times] { return repeated (piece, times); });
}

// Sizes of the repeated cases: the 16-byte form piece 65536 times is exactly 1 MB, the 28-byte
// near miss 40960 times is 1,146,880 bytes, and the 20-byte JSON member 65536 times is 1,310,720
// bytes.
INSTANTIATE_TEST_SUITE_P (Redaction, LongInputRedaction, testing::Values (
    // One long value of each kind: the stack a backtracking engine needs grows with these.
    LongInputCase { "one long value of each kind",
                    CaseText::madeBy ([]
                    {
                        return R"({"access_token": ")" + quarterMB() + R"("})"
                             + " https://acct.blob.core.windows.net/c?sig=" + quarterMB()
                             + " token=" + quarterMB()
                             + " Authorization: Bearer " + quarterMB();
                    }),
                    R"({"access_token": "***"})"
                        " https://acct.blob.core.windows.net/c?<redacted>"
                        " token=***"
                        " Authorization: Bearer ***" },
    // An escaped quote and no closing one: the value runs to the next white space.
    LongInputCase { "an unterminated JSON string", CaseText::madeBy ([] { return R"({"id_token": "\")" + quarterMB() + " tail"; }),
                    R"({"id_token": "***" tail)" },
    // Many short matches and many near misses in one MB.
    LongInputCase { "many parameters", repeatedLater ("code=SS&state=S&", 64 * 1024), repeatedLater ("code=***&state=***&", 64 * 1024) },
    LongInputCase { "many near misses", repeatedLater (R"("token" "bearer ! http://h/ )", 40 * 1024),
                    repeatedLater (R"("token" "bearer ! http://h/ )", 40 * 1024) },
    LongInputCase { "many JSON members", repeatedLater (R"("refresh_token":"S",)", 64 * 1024),
                    repeatedLater (R"("refresh_token":"***",)", 64 * 1024) }));

struct MaskCase { const char* name; std::string input; std::string expected; };

void PrintTo (const MaskCase& c, std::ostream* os) { *os << c.name; }

class EmailMasking : public testing::TestWithParam<MaskCase> {};

TEST_P (EmailMasking, KeepsTheFirstCharacterAndTheDomainOfEveryAddress)
{
    const auto masked = maskEmailAddresses (GetParam().input);
    EXPECT_EQ (masked, GetParam().expected);
    // Masking must be idempotent: a masked name is one character plus ***, which masking again
    // leaves as it is.
    EXPECT_EQ (maskEmailAddresses (masked), masked) << "masking twice changes nothing";
}

// An address needs a name and a domain made of more than dots; text after the domain, such as a
// closing dot, stays outside it, and anything that fails these rules is copied through unchanged.
INSTANTIATE_TEST_SUITE_P (Redaction, EmailMasking, testing::Values (
    MaskCase { "plain address", "User: test@example.com (ID: 7)", "User: t***@example.com (ID: 7)" },
    MaskCase { "one-character name", "t@example.com", "t***@example.com" },
    MaskCase { "name with dots, plus and digits", "Email: first.last+tag99@mail.example.co.uk.",
               "Email: f***@mail.example.co.uk." },
    MaskCase { "several in one line", "a1@x.test,b2@y.test;<c3@z.test>", "a***@x.test,b***@y.test;<c***@z.test>" },
    MaskCase { "in JSON and in a parameter", R"({"email":"ann@example.com"} email=bob@example.com)",
               R"({"email":"a***@example.com"} email=b***@example.com)" },
    MaskCase { "non-ASCII first character kept whole", "\xC3\xA9lodie@studio.test", "\xC3\xA9***@studio.test" },
    MaskCase { "an address masked before", "b***@studio.test", "b***@studio.test" },
    MaskCase { "no name", "GET /api/users/@me", "GET /api/users/@me" },
    MaskCase { "no domain", "mention @ nobody@ here", "mention @ nobody@ here" },
    MaskCase { "domain of dots only", "x@... and y@-", "x@... and y@-" },
    MaskCase { "two at signs", "a@@b.com", "a@@b.com" },
    MaskCase { "no at sign", "plain text stays", "plain text stays" },
    MaskCase { "empty", "", "" }));

TEST (EmailMasking, TakesLinearTimeOverAMegabyteOfAddresses)
{
    const auto started = std::chrono::steady_clock::now();
    const auto masked = maskEmailAddresses (repeated ("ab@c.d ", 150 * 1024) + repeated ("a.", 100 * 1024) + "@x");
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5));

    EXPECT_EQ (masked.find ("ab@"), std::string::npos);
    // The whole dotted run counts as one name and is reduced to its first character.
    EXPECT_EQ (masked.substr (masked.size() - 6), "a***@x");
}

struct CapCase { const char* name; std::string input; std::size_t maxCharacters; std::string expected; };

void PrintTo (const CapCase& c, std::ostream* os) { *os << c.name; }

class CapForLog : public testing::TestWithParam<CapCase> {};

TEST_P (CapForLog, KeepsWholeCharactersUpToTheLimitAndSaysHowMuchWasCut)
{
    EXPECT_EQ (capForLog (GetParam().input, GetParam().maxCharacters), GetParam().expected);
}

const std::string eAcute = "\xC3\xA9";
const std::string ellipsis = "\xE2\x80\xA6";

// The limit counts characters while the note counts bytes: ab plus two 2-byte characters under 3
// keeps ab and one of them, cutting 2 bytes; three 2-byte characters under 3 pass whole, though
// they take 6 bytes.
INSTANTIATE_TEST_SUITE_P (Redaction, CapForLog, testing::Values (
    CapCase { "empty", "", 5, "" },
    CapCase { "at the limit", "short", 5, "short" },
    CapCase { "one over", "longer", 5, "longe" + ellipsis + " (1 more bytes)" },
    CapCase { "two-byte characters", "ab" + eAcute + eAcute, 3, "ab" + eAcute + ellipsis + " (2 more bytes)" },
    CapCase { "bytes over, characters not", eAcute + eAcute + eAcute, 3, eAcute + eAcute + eAcute },
    CapCase { "a four-byte character", "\xF0\x9F\x8E\xB5" "x", 1, "\xF0\x9F\x8E\xB5" + ellipsis + " (1 more bytes)" },
    CapCase { "the default limit", std::string (maxLoggedCharacters + 20, 'x'), maxLoggedCharacters,
              std::string (maxLoggedCharacters, 'x') + ellipsis + " (20 more bytes)" }));

TEST (CapForLog, DefaultsToTheLoggedCharacterLimit)
{
    EXPECT_EQ (capForLog (std::string (maxLoggedCharacters, 'x')), std::string (maxLoggedCharacters, 'x'));
    // 2000 characters leave 1500 bytes cut, so maxLoggedCharacters is 500; the result is that many
    // characters, plus the ellipsis and the 18-character note.
    EXPECT_EQ (capForLog (std::string (2000, 'x')).size(), maxLoggedCharacters + ellipsis.size() + std::string (" (1500 more bytes)").size());
}
} // namespace
