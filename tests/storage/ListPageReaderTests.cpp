// The one-pass reader of listing pages: what it takes from documents the
// service could send in more than one way, where it is stricter than the tree
// reader it replaced, and that it reads whole pages as that reader did.

#include "DomListPageReference.h"
#include "ListingPageSample.h"

#include <ListPageReader.h>
#include <StrictUtf8.h>
#include <UntrustedXml.h>

#include <CaseText.h>

#include <gtest/gtest.h>

namespace listpagereadertests
{
using namespace storage;

namespace
{
using samples::blobNamed;
using samples::listingOf;
using samples::repeat;

// Compares items field by field in order, then the marker and the refused names. A size mismatch
// returns from this helper only, and the test goes on.
void expectSamePages (const BlobListPage& a, const BlobListPage& b)
{
    ASSERT_EQ (a.items.size(), b.items.size());
    for (std::size_t i = 0; i < a.items.size(); ++i)
    {
        EXPECT_EQ (a.items[i].name, b.items[i].name);
        EXPECT_EQ (a.items[i].sizeBytes, b.items[i].sizeBytes);
        EXPECT_EQ (a.items[i].lastModifiedMs, b.items[i].lastModifiedMs);
        EXPECT_EQ (a.items[i].etag, b.items[i].etag);
    }
    EXPECT_EQ (a.nextMarker, b.nextMarker);
    EXPECT_EQ (a.refusedNames, b.refusedNames);
}
} // namespace

//==============================================================================
struct ValidListing
{
    const char* what;
    // The page text, built with the ListingPageSample helpers or written out in full.
    std::string xml;
    std::vector<std::string> names;
    // Raw names that must be recorded as refused, in document order. An empty string stands for a
    // name that was missing or blank.
    std::vector<std::string> refused;
    std::string nextMarker;
    friend void PrintTo (const ValidListing& c, std::ostream* os) { *os << c.what; }
};

class ListPageReading : public testing::TestWithParam<ValidListing> {};

// Each page must give the expected names, refusals and marker, and must also match field for field
// what parseListPageByDom reads from the same text.
TEST_P (ListPageReading, ReadsWhatTheTreeReaderReadAndNothingElse)
{
    const auto page = readListPage (GetParam().xml);
    ASSERT_TRUE (page.ok()) << GetParam().what << ": " << page.getError().message;

    std::vector<std::string> names;
    for (const auto& item : page.get().items)
        names.push_back (item.name);
    EXPECT_EQ (names, GetParam().names);
    EXPECT_EQ (page.get().refusedNames, GetParam().refused);
    EXPECT_EQ (page.get().nextMarker, GetParam().nextMarker);

    const auto byDom = reference::parseListPageByDom (GetParam().xml);
    ASSERT_TRUE (byDom.ok()) << byDom.getError().message;
    expectSamePages (page.get(), byDom.get());
}

// The service writes no CDATA, but a section reads as the tree reader read
// it: its text as it stands, kept even when blank.
INSTANTIATE_TEST_SUITE_P (Storage, ListPageReading, testing::Values (
    ValidListing { "the five entities and character references in a name",
                   listingOf (blobNamed ("<Name>p/a&amp;b&lt;c&gt;d&quot;e&apos;f&#233;&#x1F600;&#x2e;</Name>")),
                   { "p/a&b<c>d\"e'f\xC3\xA9\xF0\x9F\x98\x80." }, {}, "" },
    ValidListing { "CDATA, with markup and blanks in it",
                   listingOf (blobNamed ("<Name><![CDATA[p/<b>&amp;]]><![CDATA[ ]]>x</Name>")),
                   { "p/<b>&amp; x" }, {}, "" },
    ValidListing { "attributes in any order, either quote, spaces around '='",
                   listingOf (blobNamed ("<Name\n x='&lt;>' Encoded = \"TRUE\"\tEncoded='false' >p%2Fa%20b</Name>")),
                   { "p/a b" }, {}, "" },
    ValidListing { "blank runs between other markup are left out, comments do not cut a run",
                   listingOf (blobNamed ("<Name> <!-- c --> p/x <i/> <![CDATA[]]>\r\n</Name>")),
                   { "  p/x " }, {}, "" },
    ValidListing { "line ends become \\n", listingOf (blobNamed ("<Name>p/a\r\nb\rc&#13;</Name>")),
                   { "p/a\nb\nc\r" }, {}, "" },
    ValidListing { "an empty or blank name is refused",
                   listingOf (blobNamed ("<Name/>") + blobNamed ("<Name> </Name>") + "<Blob/>"),
                   {}, { "", "", "" }, "" },
    ValidListing { "the first name counts, its child elements' text is part of it",
                   listingOf ("<Blob><Name>p/a<b>c</b>d</Name><Name>p/other</Name><Properties/></Blob>"),
                   { "p/acd" }, {}, "" },
    ValidListing { "element names ignoring case, unknown elements and prefixes skipped, the first Blobs alone",
                   "<enumerationresults><NEXTMARKER>m&amp;1</NEXTMARKER><Prefix>p/</Prefix><blobs>"
                   "<BlobPrefix><Name>p/dir/</Name></BlobPrefix><blob><name>p/a</name></blob></blobs>"
                   "<Blobs><Blob><Name>p/second</Name></Blob></Blobs><NextMarker>ignored</NextMarker></enumerationresults>",
                   { "p/a" }, {}, "m&1" },
    ValidListing { "a byte-order mark, a declaration, comments and blanks around the document element",
                   "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a -->\n<EnumerationResults><Blobs>" + blobNamed ("<Name>p/a</Name>")
                       + "</Blobs></EnumerationResults >\r\n<!-- b -->\n",
                   { "p/a" }, {}, "" },
    ValidListing { "nesting at the limit",
                   "<EnumerationResults><Blobs><Blob><Name>p/"
                       + repeat ("<a>", maxUntrustedXmlDepth - 4) + "x" + repeat ("</a>", maxUntrustedXmlDepth - 4)
                       + "</Name></Blob></Blobs></EnumerationResults>",
                   { "p/x" }, {}, "" }));

TEST (ListPageReading, TakesPropertiesFromTheFirstPropertiesOfEachBlob)
{
    // The first Properties of each blob is used, and within it the first Content-Length, so 42
    // wins over 7 and the second Properties' Etag is ignored. Elements it does not know, such as
    // Creation-Time, are skipped.
    const auto page = readListPage (listingOf (
        "<Blob><Name>p/a</Name><Properties><Creation-Time>x</Creation-Time><Content-Length> 42</Content-Length>"
        "<Last-Modified>Sun, 06 Nov 1994 08:49:37 GMT</Last-Modified><Etag>\"0x8D\"</Etag>"
        "<Content-Length>7</Content-Length></Properties><Properties><Etag>other</Etag></Properties></Blob>"
        "<Blob><Name>p/b</Name><Properties/></Blob>"));
    ASSERT_TRUE (page.ok()) << page.getError().message;
    ASSERT_EQ (page.get().items.size(), 2u);

    const auto& a = page.get().items[0];
    EXPECT_EQ (a.sizeBytes, 42);
    // The Last-Modified date above, in milliseconds.
    EXPECT_EQ (a.lastModifiedMs, 784111777000);
    EXPECT_EQ (a.etag, "\"0x8D\"");

    const auto& b = page.get().items[1];
    // An empty Properties element leaves the size and time at 0 and the etag empty.
    EXPECT_EQ (b.sizeBytes, 0);
    EXPECT_EQ (b.lastModifiedMs, 0);
    EXPECT_EQ (b.etag, "");
}

//==============================================================================
struct RefusedDocument
{
    const char* what;
    // Turned into the document text when the test reads it. madeBy builds the text from a
    // function.
    testsupport::CaseText xml;
    bool treeReaderTookIt;   // where this reader is stricter than the one it replaced
    friend void PrintTo (const RefusedDocument& c, std::ostream* os) { *os << c.what; }
};

class ListPageRefusal : public testing::TestWithParam<RefusedDocument> {};

// Every document here must be refused as a whole. The test also records whether the tree reader
// took it.
TEST_P (ListPageRefusal, IsAnErrorNeverAPartialListing)
{
    const std::string& xml = GetParam().xml;
    const auto page = readListPage (xml);
    ASSERT_FALSE (page.ok()) << GetParam().what;
    // rfind starting at position 0 gives 0 only when the message begins with the refusal prefix,
    // so a refusal is never confused with a foreign document.
    EXPECT_EQ (page.getError().message.rfind ("the answer is refused: ", 0), 0u) << page.getError().message;
    // The tree reader's verdict must match the case's flag, which marks exactly where this reader
    // is stricter.
    EXPECT_EQ (reference::parseListPageByDom (xml).ok(), GetParam().treeReaderTookIt) << GetParam().what;
}

// A one-blob listing whose Blob holds the given name markup.
std::string withName (const std::string& nameXml) { return listingOf (blobNamed (nameXml)); }

// A reference with too many digits is refused for its length even when the value is valid. The
// root plus maxUntrustedXmlDepth nested a's is one level past the limit. The cut document keeps
// only its first 80 bytes.
INSTANTIATE_TEST_SUITE_P (Storage, ListPageRefusal, testing::Values (
    RefusedDocument { "a document type", "<!DOCTYPE x [<!ENTITY a \"b\">]><EnumerationResults/>", false },
    RefusedDocument { "a document type behind a comment", "<!-- <!doctype --><EnumerationResults/>", false },
    RefusedDocument { "an entity declaration in CDATA", withName ("<![CDATA[<!ENTITY]]>"), false },
    RefusedDocument { "a processing instruction among elements", withName ("<?pi x?>p/a"), false },
    RefusedDocument { "an other declaration", withName ("<!ELEMENT x ANY>"), false },
    RefusedDocument { "an undeclared entity", withName ("p/&lol;"), false },
    RefusedDocument { "an upper-case X in a reference", withName ("p/&#X41;"), false },
    RefusedDocument { "a reference too long", withName ("p/&#000000065;"), false },
    RefusedDocument { "a '<' in an attribute value", withName ("<Name a=\"<\">p/a</Name>"), false },
    RefusedDocument { "attributes with no space between", withName ("<Name a=\"1\"b=\"2\">p/a</Name>"), false },
    RefusedDocument { "an unquoted attribute", withName ("<Name a=1>p/a</Name>"), false },
    RefusedDocument { "a '<' that starts no name", withName ("< Name>p/a</Name>"), false },
    RefusedDocument { "nesting past the limit",
                      "<EnumerationResults>" + repeat ("<a>", maxUntrustedXmlDepth) + repeat ("</a>", maxUntrustedXmlDepth)
                          + "</EnumerationResults>", false },
    RefusedDocument { "a body over the size limit",
                      testsupport::CaseText::madeBy ([] { return withName ("<Name>" + std::string (maxUntrustedXmlBytes, 'x') + "</Name>"); }),
                      false },
    RefusedDocument { "a cut document", withName ("p/a").substr (0, 80), false },
    RefusedDocument { "text before the document element", "x<EnumerationResults/>", false },
    RefusedDocument { "nothing", "", false },
    RefusedDocument { "broken UTF-8", withName ("p/\xC3("), false },
    // Stricter than before: the tree reader let these through.
    RefusedDocument { "an end tag that closes another element", withName ("<Name>p/a</Etag>"), true },
    RefusedDocument { "a reference to NUL", withName ("<Name>p/a&#0;</Name>"), true },
    RefusedDocument { "a reference to a surrogate", withName ("<Name>p/&#xD800;</Name>"), true },
    RefusedDocument { "a reference past U+10FFFF", withName ("<Name>p/&#x110000;</Name>"), true },
    RefusedDocument { "a NUL byte after the document", listingOf ("") + std::string (1, '\0'), true },
    RefusedDocument { "an overlong UTF-8 form", withName ("<Name>p/\xC0\xAF</Name>"), true },
    RefusedDocument { "an encoded surrogate", withName ("<Name>p/\xED\xA0\x80</Name>"), true },
    RefusedDocument { "a second document element", listingOf ("") + "<EnumerationResults/>", true },
    RefusedDocument { "text after the document element", listingOf ("") + "x", true }));

// Whether the tree reader took one depended on the C runtime's idea of a letter.
TEST (ListPageReading, RefusesNonAsciiElementNames)
{
    // An element name that is not ASCII, placed after a valid Name, fails the whole page.
    EXPECT_FALSE (readListPage (withName ("<Name>p/a</Name><\xC3\xA9/>")).ok());
}

TEST (ListPageReading, AForeignDocumentIsNotAListing)
{
    // Well-formed XML with another root is a different error from a refusal, with its own message.
    const auto page = readListPage ("<Error><Code>AuthenticationFailed</Code></Error>");
    ASSERT_FALSE (page.ok());
    EXPECT_EQ (page.getError().message, "the answer is not a blob listing");
}

TEST (StrictUtf8, TakesEveryWellFormedLengthAndRefusesTheRest)
{
    // A run of ASCII longer than eight bytes, ending without a NUL.
    EXPECT_TRUE (isStrictUtf8WithoutNul ("plain ascii, longer than a word of eight"));
    // Holds well-formed sequences of one to four bytes, each of which must be taken.
    EXPECT_TRUE (isStrictUtf8WithoutNul ("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"));
    // The refused list covers a NUL inside the text and on its own, a stray continuation byte,
    // overlong and surrogate forms, values out of range, truncated sequences and a bad
    // continuation byte.
    for (const auto& broken : { std::string ("abcdefgh\0", 9), std::string ("\0", 1), std::string ("\x80"),
                                      std::string ("\xC1\xBF"), std::string ("\xE0\x9F\xBF"), std::string ("\xED\xA0\x80"),
                                      std::string ("\xF0\x8F\xBF\xBF"), std::string ("\xF4\x90\x80\x80"),
                                      std::string ("\xF5\x80\x80\x80"), std::string ("\xE2\x82"), std::string ("\xC3\x28") })
        EXPECT_FALSE (isStrictUtf8WithoutNul (broken)) << testing::PrintToString (broken);
}

//==============================================================================
// A page as the service writes it, with everything a blob's properties hold.
TEST (ListPageReading, AFullPageReadsAsTheTreeReaderReadIt)
{
    // A page with 5000 blobs, some with names that must be refused.
    const auto xml = samples::listingPage (5000);
    const auto page = readListPage (xml);
    const auto byDom = reference::parseListPageByDom (xml);
    ASSERT_TRUE (page.ok()) << page.getError().message;
    ASSERT_TRUE (byDom.ok()) << byDom.getError().message;
    // Every blob ends up either as an item or as a refused name, none lost. The next check makes
    // sure the refusal path was actually used.
    EXPECT_EQ (page.get().items.size() + page.get().refusedNames.size(), 5000u);
    EXPECT_FALSE (page.get().refusedNames.empty());
    expectSamePages (page.get(), byDom.get());
}
} // namespace listpagereadertests
