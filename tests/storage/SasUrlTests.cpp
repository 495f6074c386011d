/*
 * Tests how storage::SasUrl accepts container URLs and builds blob URLs from them. It also tests
 * the two time readers the storage code uses: parseHttpDate for service dates and
 * SasTokenManager::parseIsoTimestamp for grant expiries. The acceptance and date cases are
 * parameterised tables, and a label or an index names each generated test.
 */
#include <BlobServiceFormats.h>
#include <SasUrl.h>
#include <SasTokenManager.h>

#include <gtest/gtest.h>

using storage::SasUrl;

// label is printed by PrintTo and becomes the generated test's name, so it must be unique and a
// valid identifier.
struct UrlCase
{
    const char* label;
    std::string text;
    bool accepted;
    friend void PrintTo (const UrlCase& c, std::ostream* os) { *os << c.label; }
};

class SasUrlAcceptance : public testing::TestWithParam<UrlCase> {};

TEST_P (SasUrlAcceptance, AcceptsHttpsAndPlainHttpOnlyForLoopbackHosts)
{
    EXPECT_EQ (SasUrl::parse (GetParam().text).has_value(), GetParam().accepted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P (Storage, SasUrlAcceptance, testing::Values (
    UrlCase { "httpsAccount", "https://acct.blob.core.windows.net/c?sv=1&sig=x", true },
    UrlCase { "httpLoopbackIPv4", "http://127.0.0.1:47100/devstoreaccount1/c?sig=x", true },
    UrlCase { "httpLocalhost", "http://localhost:47100/devstoreaccount1/c?sig=x", true },
    UrlCase { "httpLoopbackIPv6", "http://[::1]:47100/devstoreaccount1/c?sig=x", true },
    UrlCase { "httpRemoteHost", "http://acct.blob.core.windows.net/c?sig=x", false },
    UrlCase { "loopbackLookalikeHost", "http://127.0.0.1.example.com/c?sig=x", false },
    UrlCase { "loopbackAsUserInfo", "http://localhost@example.com/c?sig=x", false },
    UrlCase { "httpsWithUserInfo", "https://user@acct.blob.core.windows.net/c?sig=x", false },
    UrlCase { "upperCaseScheme", "HTTPS://acct.blob.core.windows.net/c?sig=x", false },
    UrlCase { "ftpScheme", "ftp://127.0.0.1/c", false },
    UrlCase { "connectionString", "DefaultEndpointsProtocol=https;AccountName=a;AccountKey=k", false },
    UrlCase { "emptyText", "", false },
    UrlCase { "dotSegmentInPath", "https://acct.blob.core.windows.net/c/u1/../u2/x?sig=x", false },
    UrlCase { "escapedDotSegmentInPath", "https://acct.blob.core.windows.net/c/u1/%2E%2e/u2/x?sig=x", false },
    UrlCase { "singleDotSegmentInPath", "http://127.0.0.1:47100/devstoreaccount1/c/./x?sig=x", false },
    UrlCase { "dotsInsideASegment", "https://acct.blob.core.windows.net/c/u1/a..b/...?sig=x", true },
    UrlCase { "dotSegmentOnlyInQuery", "https://acct.blob.core.windows.net/c/x?p=/../&sig=x", true }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (SasUrl, PutsTheEscapedBlobNameBetweenContainerPathAndSignature)
{
    // The container path ends in a slash; the blob URL below shows it is not doubled and the
    // signature's own escaping is kept.
    const auto container = SasUrl::parse ("https://a.blob.core.windows.net/box/?sv=2021&sig=ab%2B");
    ASSERT_TRUE (container.has_value());

    const auto blob = container->withBlobName ("users/u1/Take 1 (é)#?&+.wav");
    // Spaces, parentheses, the UTF-8 bytes of é, and # ? & + are percent-escaped, slashes are
    // kept, and the query follows unchanged.
    EXPECT_EQ (blob.toString(), "https://a.blob.core.windows.net/box/users/u1/Take%201%20%28%C3%A9%29%23%3F%26%2B.wav?sv=2021&sig=ab%2B");
    // Extra query text is joined with &, after the signature.
    EXPECT_EQ (blob.toString ("comp=block"), blob.toString() + "&comp=block");
    // getBase leaves out the query, and with it the sig parameter.
    EXPECT_EQ (blob.getBase().find ("sig"), std::string::npos);
}

TEST (SasUrl, EscapesEachSegmentAndKeepsEmptySegmentsAndTrailingSlash)
{
    // Doubled and trailing slashes survive as empty segments.
    EXPECT_EQ (SasUrl::escapeBlobName ("a b//c/"), "a%20b//c/");
    // % itself is escaped, so an already escaped name is escaped a second time, not passed
    // through.
    EXPECT_EQ (SasUrl::escapeBlobName ("x%2Fy"), "x%252Fy");
}

struct DateCase
{
    std::string text;
    std::optional<std::int64_t> millis;
    friend void PrintTo (const DateCase& c, std::ostream* os) { *os << c.text; }
};

class HttpDate : public testing::TestWithParam<DateCase> {};

TEST_P (HttpDate, ReadsServiceDatesAsUnixMilliseconds)
{
    EXPECT_EQ (storage::formats::parseHttpDate (GetParam().text), GetParam().millis) << GetParam().text;
}

// Only GMT is read; one second either side of the epoch gives 1000 and -1000 milliseconds. Names
// use the index since the texts hold spaces and commas.
INSTANTIATE_TEST_SUITE_P (Storage, HttpDate, testing::Values (
    DateCase { "Thu, 01 Jan 1970 00:00:01 GMT", 1000 },
    DateCase { "Wed, 31 Dec 1969 23:59:59 GMT", -1000 },
    DateCase { "Tue, 29 Feb 2000 12:30:45 GMT", 951827445000 },
    DateCase { "Fri, 31 Jan 2025 23:59:59 GMT", 1738367999000 },
    DateCase { "Fri, 31 Jan 2025 23:59:59 UTC", std::nullopt },
    DateCase { "yesterday",                     std::nullopt }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

struct IsoCase
{
    std::string text;
    std::int64_t ticks;
    friend void PrintTo (const IsoCase& c, std::ostream* os) { *os << c.text; }
};

class IsoTimestamp : public testing::TestWithParam<IsoCase> {};

TEST_P (IsoTimestamp, ReadsWholeSecondsAsUtcAndFallsBackToOneHourFromNow)
{
    // Any fixed time works here: only the fallback cases return it, plus one hour.
    constexpr std::int64_t now = 17000000000000000;
    EXPECT_EQ (SasTokenManager::parseIsoTimestamp (GetParam().text, now), GetParam().ticks) << GetParam().text;
}

// Fractions of a second are dropped and a zone offset changes nothing; a missing zone reads as
// UTC, one second past the epoch is 10,000,000 ticks, and a space for T or empty text gives now
// plus 3600 × 10,000,000 = 36,000,000,000.
INSTANTIATE_TEST_SUITE_P (Storage, IsoTimestamp, testing::Values (
    IsoCase { "2025-01-31T23:59:59Z",          17383679990000000 },
    IsoCase { "2025-01-31T23:59:59.987Z",      17383679990000000 },
    IsoCase { "2025-01-31T23:59:59+02:00",     17383679990000000 },
    IsoCase { "1970-01-01T00:00:01",           10000000 },
    IsoCase { "2025-01-31 23:59:59Z",          17000000000000000 + 36000000000 },
    IsoCase { "",                              17000000000000000 + 36000000000 }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });
