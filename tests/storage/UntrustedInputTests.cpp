// The readers of what the blob service sends, fed what a hostile or broken
// server could send: documents that would exhaust JUCE's parser, listings
// whose names would leave the folder they are written to.

#include "ListingPageSample.h"

#include <BlobNames.h>
#include <BlobServiceFormats.h>
#include <UntrustedXml.h>

#include <CaseText.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace untrustedinputtests
{
using namespace storage;

namespace
{
using samples::blobNamed;
using samples::listingOf;
using samples::repeat;

// A name as a test label: control characters shown as '?'.
std::string printable (std::string text)
{
    // Replaces every byte below 0x20, NUL included, so a row's label stays on one line in the test
    // output.
    for (auto& c : text)
        if ((unsigned char) c < 0x20)
            c = '?';
    return "\"" + text + "\"";
}

std::string nested (int depth)
{
    // Gives depth open elements followed by their closings, so nested (n) reaches exactly n
    // levels.
    return repeat ("<a>", depth) + repeat ("</a>", depth);
}

// The classic expansion bomb: each entity ten of the one before.
std::string entityBomb (const std::string& doctypeKeyword)
{
    // The doctype keyword is a parameter so that the same bomb can also be written in lower case.
    std::string doc = "<?xml version=\"1.0\"?><" + doctypeKeyword + " lolz [<!ENTITY lol \"lol\">";
    // Each entity holds ten references to the one before it. For i = 1 the suffix is empty, so
    // lol1 is ten "&lol;"; lol2 is ten "&lol1;"; and so on up to lol9, which would expand to 10^9
    // copies of "lol".
    for (int i = 1; i < 10; ++i)
        doc += "<!ENTITY lol" + std::to_string (i) + " \"" + repeat ("&lol" + (i == 1 ? std::string() : std::to_string (i - 1)) + ";", 10) + "\">";
    // The bomb is set off inside a blob Name, where a listing reader would pick it up.
    return doc + "]><EnumerationResults><Blobs><Blob><Name>&lol9;</Name></Blob></Blobs></EnumerationResults>";
}
} // namespace

//==============================================================================
struct XmlCase
{
    const char* what;
    // A CaseText, so that the rows of megabytes are built only when their test reads them.
    testsupport::CaseText body;
    // When true, the parser must give a root and no refusal; when false, no root and a non-empty
    // refusal.
    bool accepted;
    friend void PrintTo (const XmlCase& c, std::ostream* os) { *os << c.what; }
};

class UntrustedXmlParsing : public testing::TestWithParam<XmlCase> {};

TEST_P (UntrustedXmlParsing, RefusesWhatWouldExhaustTheParserAndReadsTheRest)
{
    const auto parsed = UntrustedXml::parse (GetParam().body.get());
    // Both checks together require a result to hold either a root or a refusal, never both and
    // never neither.
    EXPECT_EQ (parsed.root != nullptr, GetParam().accepted) << GetParam().what << ": " << parsed.refusal;
    EXPECT_EQ (parsed.refusal.empty(), GetParam().accepted) << GetParam().what;
}

// The depth rows bracket the limit: maxUntrustedXmlDepth levels pass and one more fails. 200000
// levels are built lazily and must be refused without overflowing the stack. A thousand
// self-closed siblings pass because they never deepen. A body of maxUntrustedXmlBytes characters
// plus its tags exceeds the size limit. The empty text and a JSON body are refused too.
INSTANTIATE_TEST_SUITE_P (Storage, UntrustedXmlParsing, testing::Values (
    XmlCase { "a listing", listingOf (blobNamed ("<Name>a</Name>")), true },
    XmlCase { "comments, CDATA and a processing instruction",
              "<?xml version=\"1.0\"?><!-- <!DOCTYPE --><r><![CDATA[<<<]]><?pi x?></r>", false },
    XmlCase { "the same without the word in the comment",
              "<?xml version=\"1.0\"?><!-- note --><r a=\">/>'\"><![CDATA[<<<]]></r>", true },
    XmlCase { "a '<' in an attribute value, which XML allows nowhere in a tag",
              "<r a=\"<b>\"><Blobs><?xml ?></Blobs></r>", false },
    XmlCase { "a processing instruction among elements (JUCE's reader can loop on one)",
              "<?xml version=\"1.0\"?><Error><Code>A<?x=nF</Codfd<<M/>o<Message>m</Message></Error>", false },
    XmlCase { "a '<' that starts no name (JUCE's reader can loop on one)",
              "<EnumerationResults><Blobs>< encoding=\"u<?f\"?>x</Blobs></EnumerationResults>", false },
    XmlCase { "a declaration after a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>", true },
    XmlCase { "an entity bomb", entityBomb ("!DOCTYPE"), false },
    XmlCase { "a lower-case doctype", entityBomb ("!doctype"), false },
    XmlCase { "a self-referencing entity", "<!DOCTYPE x [<!ENTITY a \"x&a;\">]><x>&a;</x>", false },
    XmlCase { "an entity without a doctype", "<x><!ENTITY a \"b\"></x>", false },
    XmlCase { "any other declaration", "<x><!ELEMENT x ANY></x>", false },
    XmlCase { "nesting at the limit", nested (maxUntrustedXmlDepth), true },
    XmlCase { "nesting past the limit", nested (maxUntrustedXmlDepth + 1), false },
    XmlCase { "nesting a stack could not hold", testsupport::CaseText::madeBy ([] { return nested (200000); }), false },
    XmlCase { "deep nesting behind a comment inside a tag",
              "<a <!-- \" --> >" + repeat ("<b>", 1000) + "\" >", false },
    XmlCase { "self-closed elements do not nest", "<r>" + repeat ("<a/>", 1000) + "</r>", true },
    XmlCase { "a body over the size limit",
              testsupport::CaseText::madeBy ([] { return "<r>" + std::string (maxUntrustedXmlBytes, 'x') + "</r>"; }), false },
    XmlCase { "not XML", "{\"json\": true}", false },
    XmlCase { "nothing", "", false }));

//==============================================================================
struct NameCase
{
    std::string name;
    // True when refusalOf must return a reason for the name.
    bool refused;
    friend void PrintTo (const NameCase& c, std::ostream* os) { *os << printable (c.name); }
};

class BlobNameRule : public testing::TestWithParam<NameCase> {};

TEST_P (BlobNameRule, RefusesEmptyNamesNulsAndDotSegmentsOnEitherSeparator)
{
    // A null result from refusalOf means the name is accepted.
    EXPECT_EQ (blobnames::refusalOf (GetParam().name) != nullptr, GetParam().refused) << GetParam().name;
}

// Dots only count as a segment when they make up the whole segment: "...", "..wav" and "a." pass,
// and so does an empty segment in "a//b". A whole "." or ".." segment is refused with either '/'
// or '\\' around it. The length 11 in the last row keeps the embedded NUL as its last character,
// which a plain literal would drop.
INSTANTIATE_TEST_SUITE_P (Storage, BlobNameRule, testing::Values (
    NameCase { "users/u1/personal/take.wav", false },
    NameCase { "users/u1/personal/folder/", false },         // a folder marker
    NameCase { "users/u1/personal/...", false },
    NameCase { "users/u1/personal/..wav", false },
    NameCase { "users/u1/personal/a.", false },
    NameCase { "users/u1/personal/a//b", false },
    NameCase { "", true },
    NameCase { ".", true },
    NameCase { "..", true },
    NameCase { "./x", true },
    NameCase { "users/u1/personal/a/../../../other/x", true },
    NameCase { "users/u1/personal/./x", true },
    NameCase { "users/u1/personal/x/..", true },
    NameCase { "users/u1/personal/..\\..\\evil.dll", true },
    NameCase { "users/u1/personal/a\\.\\b", true },
    NameCase { std::string ("users/u1/a\0b", 11), true }));

TEST (PercentDecoding, DecodesEscapesOnlyAndRefusesBrokenOnes)
{
    // '+' is kept as a plus rather than read as a space; only %-escapes are decoded, so %2B gives
    // '+' and %20 gives ' '.
    EXPECT_EQ (blobnames::percentDecoded ("a+b%20c%2Bd"), "a+b c+d");
    // Hex digits are accepted in either case.
    EXPECT_EQ (blobnames::percentDecoded ("%C3%a9"), "\xC3\xA9");
    // %00 decodes to a real NUL in the result rather than ending the string, so the name checks
    // can see and refuse it.
    EXPECT_EQ (blobnames::percentDecoded ("a%00b"), std::string ("a\0b", 3));
    EXPECT_EQ (blobnames::percentDecoded (""), "");

    // A '%' not followed by two hex digits makes the whole result empty (no value) instead of
    // passing the text through.
    for (const auto* broken : { "%", "a%2", "%zz", "%2g", "100%" })
        EXPECT_FALSE (blobnames::percentDecoded (broken).has_value()) << broken;
}

TEST (NameForLog, IsBoundedFreeOfControlCharactersAndCutOnACharacter)
{
    // The input starts with NUL, newline and ESC, followed by 400 bytes of a two-byte character,
    // so a cut at an arbitrary byte could land inside one.
    const auto shown = blobnames::forLog (std::string ("a\0\n\x1b", 4) + repeat ("\xC3\xA9", 200));
    EXPECT_EQ (shown.find_first_of (std::string ("\0\n\x1b", 3)), std::string::npos);
    // The three extra bytes allow for the "..." that marks a cut.
    EXPECT_LE (shown.size(), blobnames::maxLoggedNameBytes + 3);
    EXPECT_EQ (shown.substr (shown.size() - 3), "...");
    // Valid UTF-8 here shows that the cut fell between characters.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (shown.c_str(), (int) shown.size())) << "cut inside a character";
}

//==============================================================================
struct ListingCase
{
    const char* what;
    std::string blobsXml;
    // The accepted names in listing order, after decoding.
    std::vector<std::string> listed;
    // How many entries the page must list in refusedNames.
    std::size_t refused;
    friend void PrintTo (const ListingCase& c, std::ostream* os) { *os << c.what; }
};

class ListingNames : public testing::TestWithParam<ListingCase> {};

TEST_P (ListingNames, AreDecodedExactlyAndUnsafeOnesAreLeftOut)
{
    // The marker "M1" must survive on the page even when entries are refused.
    const auto page = formats::parseListPage (listingOf (GetParam().blobsXml, "M1"));
    ASSERT_TRUE (page.ok()) << page.getError().message;

    std::vector<std::string> names;
    for (const auto& item : page.get().items)
        names.push_back (item.name);
    EXPECT_EQ (names, GetParam().listed) << GetParam().what;
    EXPECT_EQ (page.get().refusedNames.size(), GetParam().refused) << GetParam().what;
    EXPECT_EQ (page.get().nextMarker, "M1");
}

// An encoded NUL refuses the whole name rather than cutting it to "p/safe". Character references
// are resolved by the XML reader before the name rules apply, so "&#46;&#x2E;" becomes a ".."
// segment and is refused, while "a.." is kept. A Blob with no Name element and one with an empty
// Name both count as refused.
INSTANTIATE_TEST_SUITE_P (Storage, ListingNames, testing::Values (
    ListingCase { "plain names", blobNamed ("<Name>p/a b.wav</Name>") + blobNamed ("<Name>p/f/</Name>"),
                  { "p/a b.wav", "p/f/" }, 0 },
    ListingCase { "an encoded '+' stays a plus", blobNamed ("<Name Encoded=\"true\">p/a+b%2Bc%20d</Name>"),
                  { "p/a+b+c d" }, 0 },
    ListingCase { "an encoded NUL is refused, not cut", blobNamed ("<Name Encoded=\"true\">p/safe%00/../../x</Name>"),
                  {}, 1 },
    ListingCase { "a broken escape is refused", blobNamed ("<Name Encoded=\"true\">p/a%zz</Name>") + blobNamed ("<Name>p/ok</Name>"),
                  { "p/ok" }, 1 },
    ListingCase { "dot segments, plain and encoded",
                  blobNamed ("<Name>p/../../x</Name>") + blobNamed ("<Name Encoded=\"true\">p/%2E%2E/x</Name>")
                      + blobNamed ("<Name>p/.</Name>") + blobNamed ("<Name>p\\..\\x</Name>"),
                  {}, 4 },
    ListingCase { "character references are checked once resolved",
                  blobNamed ("<Name>p/&#46;&#x2E;/x</Name>") + blobNamed ("<Name>p/a&#46;&#46;/x</Name>"),
                  { "p/a../x" }, 1 },
    ListingCase { "an entry without a name", "<Blob><Properties/></Blob>" + blobNamed ("<Name></Name>"), {}, 2 }));

TEST (ListingPages, ARefusedOrForeignDocumentIsAnErrorNeverAnEmptyListing)
{
    // The bomb, an Error document, 1000 levels of nesting and plain text must all yield an error
    // with a message rather than a page.
    for (const auto& body : { entityBomb ("!DOCTYPE"), std::string ("<Error><Code>X</Code></Error>"),
                              nested (1000), std::string ("not xml") })
    {
        const auto page = formats::parseListPage (body);
        EXPECT_FALSE (page.ok()) << body.substr (0, 60);
        EXPECT_FALSE (page.getError().message.empty());
    }
}

TEST (ErrorDocuments, AnEntityBombAddsNoDetailAndDoesNotCrash)
{
    HttpResponse response;
    response.status = 403;
    response.body = entityBomb ("!DOCTYPE");
    // Puts an Error whose Message uses the bomb's largest entity into the same document as the
    // DOCTYPE that declares it.
    response.body.insert (response.body.find ("<EnumerationResults>"), "<Error><Message>&lol9;</Message></Error>");

    const auto error = formats::errorFrom (response, "list blobs");
    EXPECT_EQ (error.status, 403);
    // The status is kept, but the message is only the operation's name with "failed", with no
    // detail taken from the body.
    EXPECT_EQ (error.message, "list blobs failed");
}

TEST (ErrorDocuments, KeepOnlyErrorCodesThatAreShortIdentifiers)
{
    struct Case { std::string header, bodyCode, expected; };
    // The code comes from the x-ms-error-code header, or from the body's Code element when the
    // header is absent. A header with a space and query-like characters, a 65-character one, or
    // markup in the body leaves the code empty.
    for (const auto& c : { Case { "BlobNotFound", "", "BlobNotFound" },
                           Case { "", "AuthenticationFailed", "AuthenticationFailed" },
                           Case { "Bad code?sig=c2VjcmV0", "", "" },
                           Case { std::string (65, 'A'), "", "" },
                           Case { "", "<x/>", "" } })
    {
        HttpResponse response;
        response.status = 403;
        // Only set when non-empty, so the body's code is the sole source in the second row.
        if (! c.header.empty())
            response.headers["x-ms-error-code"] = c.header;
        response.body = "<Error><Code>" + c.bodyCode + "</Code><Message>m</Message></Error>";

        EXPECT_EQ (formats::errorFrom (response, "get blob properties").errorCode, c.expected) << c.header << c.bodyCode;
    }
}
} // namespace untrustedinputtests
