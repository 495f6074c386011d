// How answers are read into records: absent keys give the field's default,
// present nulls give "", 0 or false, odd types are converted, and a quota is
// only ever set when the answer really carried one.

#include "BackendClient.h"
#include "JsonFields.h"
#include "ProjectRole.h"
#include "RecordReader.h"

#include <CaseText.h>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace
{
// Reads the text as UTF-8 and parses it with the backend's own JSON reader, so the tests below
// also meet its nesting and number limits.
juce::var json (const char* text)
{
    return backend::json::parse (juce::String::fromUTF8 (text));
}

// An empty object shows each field's default for an absent key. Most fields come out empty, false
// or zero, but tier falls back to free and storageRegion to eu, and quota and limits stay unset.
TEST (InitializeResponseReading, AnEmptyAnswerGivesTheReadingDefaults)
{
    const auto r = backend::RecordReader::parseInitializeResponse (json ("{}"));

    EXPECT_EQ (r.userId, "");
    EXPECT_EQ (r.status, "");
    EXPECT_FALSE (r.verified);
    EXPECT_FALSE (r.verificationSent);
    EXPECT_FALSE (r.quota.has_value());
    EXPECT_EQ (r.tier, "free");
    EXPECT_FALSE (r.limits.has_value());
    EXPECT_EQ (r.projectCount, 0);
    EXPECT_EQ (r.pendingInvitations, 0);
    EXPECT_EQ (r.storageRegion, "eu");
    EXPECT_EQ (r.minPluginVersion, "");
    EXPECT_EQ (r.latestPluginVersion, "");
}

// Every key here is present, and some are null or of an unexpected type. A null gives the plain
// empty value, not the absent-key default. Fractions are cut toward zero, and numeric text reads
// as a number.
TEST (InitializeResponseReading, PresentKeysAreReadAndNullsAreNotDefaults)
{
    const auto r = backend::RecordReader::parseInitializeResponse (json (R"({
        "userId": "usr_1", "status": "active", "verified": true, "verificationSent": null,
        "quota": {"used": 12.5, "total": 200}, "tier": null, "limits": {"maxProjects": 5},
        "projectCount": 3.9, "pendingInvitations": "2", "storageRegion": null,
        "minPluginVersion": "0.7.0.0", "latestPluginVersion": "0.8.0.0"})"));

    EXPECT_EQ (r.userId, "usr_1");
    EXPECT_EQ (r.status, "active");
    EXPECT_TRUE (r.verified);
    EXPECT_FALSE (r.verificationSent);
    ASSERT_TRUE (r.quota.has_value());
    EXPECT_DOUBLE_EQ (r.quota->used, 12.5);
    EXPECT_DOUBLE_EQ (r.quota->total, 200.0);
    EXPECT_EQ (r.tier, "");              // null is not absent: no "free"
    ASSERT_TRUE (r.limits.has_value());
    EXPECT_EQ (r.limits->maxProjects, 5);
    // limits carried only maxProjects, so the other limit fields keep their own defaults of 1
    // collaborator and 200 MB.
    EXPECT_EQ (r.limits->maxCollabsPerProject, 1);
    EXPECT_DOUBLE_EQ (r.limits->storageMB, 200.0);
    EXPECT_EQ (r.projectCount, 3);       // fractions are cut
    EXPECT_EQ (r.pendingInvitations, 2); // a number sent as text
    EXPECT_EQ (r.storageRegion, "");
    EXPECT_EQ (r.minPluginVersion, "0.7.0.0");
    EXPECT_EQ (r.latestPluginVersion, "0.8.0.0");
}

// Callers keep the quota they have unless an answer really carries one, so
// "no quota" must never read as 0 MB of 0 MB.
struct QuotaCase
{
    // name labels the case in gtest output. expectSet says whether a quota must come out, and used
    // and total are checked only when it does.
    const char* name;
    const char* answer;
    bool expectSet;
    double used;
    double total;
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo (const QuotaCase& c, std::ostream* os) { *os << c.name; }

class QuotaReading : public testing::TestWithParam<QuotaCase> {};

TEST_P (QuotaReading, IsSetOnlyForAQuotaObject)
{
    const auto& c = GetParam();
    const auto answer = json (c.answer);

    // Feeds the same answer to every reader that can carry a quota, so all five must agree on when
    // one is set and on its values.
    const std::optional<backend::QuotaInfo> readings[] = {
        backend::RecordReader::parseQuota (answer),
        backend::RecordReader::parseInitializeResponse (answer).quota,
        backend::RecordReader::parseSasTokenResponse (answer).quota,
        backend::RecordReader::parseFileOperationResponse (answer).quota,
        backend::RecordReader::parseUsageUpdateResponse (answer).quota,
    };

    for (const auto& quota : readings)
    {
        // ASSERT stops at the first reader that disagrees, because its numbers would mean nothing
        // then.
        ASSERT_EQ (quota.has_value(), c.expectSet) << c.answer;
        if (quota)
        {
            EXPECT_DOUBLE_EQ (quota->used, c.used);
            EXPECT_DOUBLE_EQ (quota->total, c.total);
        }
    }
}

// Only an object sets the quota, even an empty one, whose missing used and total read as 0. Null,
// a number or an array leave it unset, and the text "7" reads as 7.
INSTANTIATE_TEST_SUITE_P (Backend, QuotaReading, testing::Values (
    QuotaCase { "Absent",             R"({"success": true})",                       false, 0, 0 },
    QuotaCase { "Null",               R"({"quota": null})",                         false, 0, 0 },
    QuotaCase { "Number",             R"({"quota": 5})",                            false, 0, 0 },
    QuotaCase { "Array",              R"({"quota": [1, 2]})",                       false, 0, 0 },
    QuotaCase { "EmptyObject",        R"({"quota": {}})",                           true,  0, 0 },
    QuotaCase { "UsedOnly",           R"({"quota": {"used": 1.25}})",               true,  1.25, 0 },
    QuotaCase { "NumberAsText",       R"({"quota": {"used": "7", "total": 5120}})", true,  7, 5120 }));

// A bare success gives zero counts and sizes and leaves quota unset rather than reading it as 0 of
// 0.
TEST (FileOperationReading, ASuccessWithoutDetailsGivesZerosAndNoQuota)
{
    const auto r = backend::RecordReader::parseFileOperationResponse (json (R"({"success": true})"));

    EXPECT_TRUE (r.success);
    EXPECT_EQ (r.newPath, "");
    EXPECT_EQ (r.itemsProcessed, 0);
    EXPECT_DOUBLE_EQ (r.sizeCopiedMB, 0.0);
    EXPECT_DOUBLE_EQ (r.sizeDeletedMB, 0.0);
    EXPECT_EQ (r.itemsDeleted, 0);
    EXPECT_FALSE (r.quota.has_value());
}

// status falls back to active only when the key is absent; the second block shows that a null
// status gives empty text.
TEST (ProjectSummaryReading, FollowsTheReadingRule)
{
    {
        const auto r = backend::RecordReader::parseProjectSummary (json (R"({"id": "p1", "name": "Song"})"));
        EXPECT_EQ (r.id, "p1");
        EXPECT_EQ (r.name, "Song");
        EXPECT_EQ (r.status, "active");
        EXPECT_DOUBLE_EQ (r.usedMB, 0.0);
        EXPECT_EQ (r.memberCount, 0);
        EXPECT_EQ (r.slug, "");
        EXPECT_EQ (r.role, "");
        EXPECT_EQ (r.createdAt, "");
    }
    {
        // A numeric id is read as the text "42", and a count sent as text is read as the number
        // 12.
        const auto r = backend::RecordReader::parseProjectSummary (json (R"({"status": null, "id": 42, "memberCount": "12",
                                                                     "usedMB": 1.5})"));
        EXPECT_EQ (r.status, "");
        EXPECT_EQ (r.id, "42");
        EXPECT_EQ (r.memberCount, 12);
        EXPECT_DOUBLE_EQ (r.usedMB, 1.5);
    }
    {
        // A count of 3.7 is cut to 3, and text that starts with a number, such as 2.5 MB, reads as
        // that number.
        const auto r = backend::RecordReader::parseProjectSummary (json (R"({"memberCount": 3.7, "usedMB": "2.5 MB"})"));
        EXPECT_EQ (r.memberCount, 3);
        EXPECT_DOUBLE_EQ (r.usedMB, 2.5);
    }
    {
        // Text with no number in it gives 0, and an array where text is expected gives empty text.
        const auto r = backend::RecordReader::parseProjectSummary (json (R"({"memberCount": "none", "name": ["a"]})"));
        EXPECT_EQ (r.memberCount, 0);
        EXPECT_EQ (r.name, "");
    }

    // A void var, not only an empty object, reads as all defaults, status active included.
    const auto fromNull = backend::RecordReader::parseProjectSummary (juce::var());
    EXPECT_EQ (fromNull.status, "active");
    EXPECT_EQ (fromNull.id, "");
}

TEST (ProjectSummaryReading, HugeNumbersStayInsideTheIntRange)
{
    // Counts beyond the int range are clamped to its ends instead of overflowing: 1e30 gives the
    // int32 maximum and -1e30 its minimum.
    EXPECT_EQ (backend::RecordReader::parseProjectSummary (json (R"({"memberCount": 1e30})")).memberCount,
               std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ (backend::RecordReader::parseProjectSummary (json (R"({"memberCount": -1e30})")).memberCount,
               std::numeric_limits<std::int32_t>::min());
}

TEST (QuickShareReading, PermissionsDefaultToReadOnlyWhenAbsent)
{
    // An absent permissions key gives read for both share record types, while a null in the
    // summary gives empty text.
    EXPECT_EQ (backend::RecordReader::parseQuickShareSummary (json (R"({"token": "t"})")).permissions, "read");
    EXPECT_EQ (backend::RecordReader::parseQuickShareSummary (json (R"({"permissions": null})")).permissions, "");
    EXPECT_EQ (backend::RecordReader::parseQuickShareResponse (json ("{}")).permissions, "read");
    EXPECT_EQ (backend::RecordReader::parseQuickShareResponse (json (R"({"permissions": "readwrite"})")).permissions, "readwrite");
}

TEST (TextReading, EscapedSurrogatePairsBecomeOneCharacter)
{
    // A note symbol (U+1F3B5) as a server may escape it, next to raw UTF-8.
    const auto r = backend::RecordReader::parseProjectSummary (json (R"({"name": "Beat \ud83c\udfb5 Caf)" "\xC3\xA9" R"("})"));
    // The two escapes must join into one four-byte UTF-8 character, not two separate halves, and
    // the raw UTF-8 after them must pass through unchanged.
    EXPECT_EQ (r.name, "Beat \xF0\x9F\x8E\xB5 Caf\xC3\xA9");
}

// readable says whether the body must still parse to an object.
struct LongNumberCase { const char* name; const char* body; bool readable; };

void PrintTo (const LongNumberCase& c, std::ostream* os) { *os << c.name; }

class LongNumberReading : public testing::TestWithParam<LongNumberCase> {};

TEST_P (LongNumberReading, ABodyWithANumberTooLongToReadIsNotRead)
{
    // The reader does not clip a number it refuses: the whole body becomes unreadable, so isObject
    // is false.
    EXPECT_EQ (backend::json::isObject (json (GetParam().body)), GetParam().readable) << GetParam().body;
}

// Up to eighteen integer digits are accepted. Nineteen, with either sign or before a decimal
// point, make the body unreadable. Long fractions, exponents of up to nine digits and digits
// inside strings, even after an escaped quote, are fine.
INSTANTIATE_TEST_SUITE_P (Backend, LongNumberReading, testing::Values (
    LongNumberCase { "eighteen digits", R"({"n": 123456789012345678})", true },
    LongNumberCase { "nineteen digits", R"({"n": 1234567890123456789})", false },
    LongNumberCase { "nineteen digits negative", R"({"n": -1234567890123456789})", false },
    LongNumberCase { "long integer part of a decimal", R"({"n": 12345678901234567890.5})", false },
    LongNumberCase { "long fraction", R"({"n": 0.0000012345678901234567})", true },
    LongNumberCase { "nine exponent digits", R"({"n": 1e-123456789})", true },
    LongNumberCase { "ten exponent digits", R"({"n": 1E+1234567890})", false },
    LongNumberCase { "digits in a string", R"({"n": "12345678901234567890123"})", true },
    LongNumberCase { "digits after an escaped quote", R"({"n": "a\"12345678901234567890123"})", true },
    // After a minus sign JUCE's reader takes a quote or a letter for a digit
    // and reads on into the digits behind it.
    LongNumberCase { "minus before a string of digits", R"({"n": -"108912345678901234567"})", false },
    LongNumberCase { "minus before a letter and eighteen digits", R"({"n": -a123456789012345678})", false },
    LongNumberCase { "negative numbers and exponents", R"({"n": -12, "e": 1e-5, "f": -0.5E-3})", true },
    // A byte that is no UTF-8: JUCE's reader steps over it and the next three,
    // quote and all, and would read {"n": 1} here, or a string's digits as a
    // number too long for it.
    LongNumberCase { "bytes that are no UTF-8", "{\"n\":\xF9\"x\"1}", false }));

TEST (MemberAndInvitationReading, ReadEveryFieldByItsOwnKey)
{
    // The extra key is ignored, and the null acceptedAt gives empty text.
    const auto m = backend::RecordReader::parseMemberSummary (json (R"({"id": "m1", "email": "a@b.test", "displayName": "A",
        "role": "editor", "status": "pending", "invitedAt": "t1", "acceptedAt": null, "extra": 1})"));
    EXPECT_EQ (m.id, "m1");
    EXPECT_EQ (m.email, "a@b.test");
    EXPECT_EQ (m.displayName, "A");
    EXPECT_EQ (m.role, "editor");
    EXPECT_EQ (m.status, "pending");
    EXPECT_EQ (m.invitedAt, "t1");
    EXPECT_EQ (m.acceptedAt, "");

    const auto i = backend::RecordReader::parseInvitationSummary (json (R"({"projectId": "p", "projectName": "N",
        "invitedBy": "Owner", "role": "viewer", "invitedAt": "t", "invitationToken": "inv"})"));
    EXPECT_EQ (i.projectId, "p");
    EXPECT_EQ (i.projectName, "N");
    EXPECT_EQ (i.invitedBy, "Owner");
    EXPECT_EQ (i.role, "viewer");
    EXPECT_EQ (i.invitedAt, "t");
    EXPECT_EQ (i.invitationToken, "inv");
}

TEST (ProjectRoleReading, OnlyTheThreeRoleNamesReadAsARole)
{
    using backend::ProjectRole;
    // Role names must match exactly: a capital letter, a trailing space or a longer word all give
    // unknown.
    const std::pair<const char*, ProjectRole> cases[] = {
        { "owner", ProjectRole::owner },   { "editor", ProjectRole::editor }, { "viewer", ProjectRole::viewer },
        { "", ProjectRole::unknown },      { "Viewer", ProjectRole::unknown }, { "viewer ", ProjectRole::unknown },
        { "admin", ProjectRole::unknown }, { "ownerx", ProjectRole::unknown },
    };
    for (const auto& [text, role] : cases)
        EXPECT_EQ (backend::projectRoleFrom (text), role) << '"' << text << '"';
}
} // namespace

//==============================================================================
namespace
{
// Builds depth opening brackets, then the inside text, then depth closing brackets; depth 2 gives
// [[1]].
std::string nestedArrays (int depth, const std::string& inside = "1")
{
    return std::string ((std::size_t) depth, '[') + inside + std::string ((std::size_t) depth, ']');
}

struct NestingCase
{
    const char* what;
    testsupport::CaseText body;
    bool readable;
    friend void PrintTo (const NestingCase& c, std::ostream* os) { *os << c.what; }
};
} // namespace

class JsonNesting : public testing::TestWithParam<NestingCase> {};

TEST_P (JsonNesting, AnswersNestedPastTheLimitAreUnreadableNotACrash)
{
    const std::string& body = GetParam().body;
    // Builds the string from its pointer and size so that every byte is kept. A void result counts
    // as unreadable, which the deep cases must give instead of crashing.
    const auto parsed = backend::json::parse (juce::String::fromUTF8 (body.data(), (int) body.size()));
    EXPECT_EQ (! parsed.isVoid(), GetParam().readable) << GetParam().what;
}

// Exactly maxNesting levels parse, and one more does not. Brackets inside double- or single-quoted
// strings, even after an escaped quote, are not counted. A double quote inside single quotes does
// not end that string, so the 5000 real levels after it still count.
INSTANTIATE_TEST_SUITE_P (Backend, JsonNesting, testing::Values (
    NestingCase { "at the limit", nestedArrays (backend::json::maxNesting), true },
    NestingCase { "one past the limit", nestedArrays (backend::json::maxNesting + 1), false },
    NestingCase { "a million levels", testsupport::CaseText::madeBy ([] { return nestedArrays (1000000); }), false },
    NestingCase { "objects a million levels",
                  testsupport::CaseText::madeBy ([] { std::string s; for (int i = 0; i < 1000000; ++i) s += "{\"a\":"; return s + "1" + std::string (1000000, '}'); }),
                  false },
    NestingCase { "brackets inside strings do not count",
                  "{\"error\": \"" + std::string (5000, '[') + "\", \"x\": '\\'" + std::string (5000, '{') + "'}", true },
    NestingCase { "a quote of the other kind does not end a string",
                  "['\"', " + nestedArrays (5000) + "]", false }));

TEST (JsonNesting, AnErrorAnswerNestedTooDeeplyFallsToTheHttpForm)
{
    const auto body = nestedArrays (100000);
    // The reader refuses the deep error body, so the message falls back to the HTTP form built
    // from the status and the raw text, which here starts HTTP 500: [[[.
    const auto e = BackendClient::parseErrorResponse (juce::String (body), 500);
    EXPECT_EQ (e.statusCode, 500);
    EXPECT_EQ (e.message.rfind ("HTTP 500: [[[", 0), 0u);
}
