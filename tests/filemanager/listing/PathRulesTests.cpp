/*
 * Table-driven tests of the path and name rules and of the text cleaning used for display. Each
 * path case is checked twice: once as typed by the user and once as it comes from a listing. The
 * listing may hold empty segments (doubled or leading slashes) that a user may not type. Both
 * sources refuse dot segments, dot runs, control bytes, the bidi cases, broken UTF-8, and
 * over-long names, paths or segment counts. Further tests cover a prefix length added to the path,
 * single names, folder coverage, and cleanForDisplay, which strips such characters instead of
 * refusing.
 */
#include <BlobPathRules.h>
#include <DisplayText.h>

#include <gtest/gtest.h>

using listing::pathrules::PathSource;
using listing::pathrules::refusalOfName;
using listing::pathrules::refusalOfPath;

namespace
{
// One path with whether it must pass when typed and when listed. The two flags differ only in the
// doubledSlash, leadingSlash and markerWithDoubledSlash cases.
struct PathCase
{
    const char* label;
    std::string path;
    bool typedAccepted;
    bool listedAccepted;
};

// Concatenates text `times` times, and zero times gives an empty string. Used to build paths
// exactly at and one past the length and segment limits.
std::string repeated (const std::string& text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// The limit cases work out as follows. longestName is 255 bytes and nameTooLong is 256.
// longestPath is eight segments of 127 bytes plus a slash, 1024 bytes, and the extra "x" makes
// 1025. mostSegments is 253 "s/" and a final "s", 254 segments; tooManySegments has 255.
const std::vector<PathCase> pathCases {
    { "plainFile",               "a/b.txt",                      true,  true  },
    { "folderMarker",            "a/b/",                         true,  true  },
    { "utf8",                    "Gr\xc3\xbc\xc3\x9f" "e/\xe6\x9b\xb2.wav", true, true },
    { "doubledSlash",            "a//b.txt",                     false, true  },
    { "leadingSlash",            "/a.txt",                       false, true  },
    { "markerWithDoubledSlash",  "a//",                          false, true  },
    { "empty",                   "",                             false, false },
    { "onlySlashes",             "//",                           false, false },
    { "oneSlash",                "/",                            false, false },
    { "dotSegment",              "a/./b",                        false, false },
    { "dotDotSegment",           "a/../b",                       false, false },
    { "lonelyDot",               ".",                            false, false },
    { "dotsInsideAName",         "x..y.txt",                     false, false },
    { "oneDotIsFine",            ".hidden/a.b",                  true,  true  },
    { "backslash",               "a\\b",                         false, false },
    { "tab",                     "a\tb",                         false, false },
    { "nul",                     std::string ("a\0b", 3),        false, false },
    { "del",                     "a\x7f" "b",                    false, false },
    { "c1Control",               "a\xc2\x85" "b",                false, false },
    { "rightToLeftOverride",     "evil\xe2\x80\xaetxt.exe",      false, false },
    { "rightToLeftMark",         "a\xe2\x80\x8f" "b",            false, false },
    { "isolate",                 "\xe2\x81\xa6" "a",             false, false },
    { "arabicLetterMark",        "a\xd8\x9c",                    false, false },
    { "notUtf8",                 "\xff.txt",                     false, false },
    { "overlongSlash",           "a\xc0\xaf" "b",                false, false },
    { "surrogate",               "a\xed\xa0\x80",                false, false },
    { "truncatedSequence",       "a\xe6\x9b",                    false, false },
    { "longestName",             std::string (255, 'n'),         true,  true  },
    { "nameTooLong",             std::string (256, 'n'),         false, false },
    { "longestPath",             repeated (std::string (127, 'p') + "/", 8),                      true,  true  },
    { "pathTooLong",             repeated (std::string (127, 'p') + "/", 8) + "x",                false, false },
    { "mostSegments",            repeated ("s/", 253) + "s",    true,  true  },
    { "tooManySegments",         repeated ("s/", 254) + "s",    false, false },
};
} // namespace

// A null refusal means accepted. The label and the source in the message tell which of the two
// checks failed.
TEST (BlobPathRules, EveryCaseIsAcceptedOrRefusedAsItsSourceRequires)
{
    for (const auto& c : pathCases)
    {
        EXPECT_EQ (refusalOfPath (c.path, PathSource::typedByUser) == nullptr, c.typedAccepted) << c.label << " (typed)";
        EXPECT_EQ (refusalOfPath (c.path, PathSource::listed) == nullptr, c.listedAccepted) << c.label << " (listed)";
    }
}

// The third argument is a prefix length added to the path's 1000 bytes. 24 gives 1024, the most
// accepted, as with longestPath; 25 gives 1025, refused. A listed path is refused as well once its
// prefix pushes it past the limit.
TEST (BlobPathRules, ThePrefixCountsTowardsTheLength)
{
    const auto path = repeated (std::string (99, 'p') + "/", 10);   // 1000 bytes
    EXPECT_EQ (refusalOfPath (path, PathSource::typedByUser, 24), nullptr);
    EXPECT_NE (refusalOfPath (path, PathSource::typedByUser, 25), nullptr);
    EXPECT_NE (refusalOfPath (path, PathSource::listed, 5000), nullptr);
}

// refusalOfName takes exactly one segment. Any slash is refused, even the trailing slash of a
// folder marker, and so are empty, dot-dot, bidi and control-character names.
TEST (BlobPathRules, ATypedNameIsOneSegment)
{
    struct NameCase { const char* label; std::string name; bool accepted; };
    const std::vector<NameCase> cases {
        { "plain",      "Mix v2.wav",        true  },
        { "utf8",       "\xe6\x9b\xb2",      true  },
        { "slash",      "a/b",               false },
        { "marker",     "a/",                false },
        { "empty",      "",                  false },
        { "dotDot",     "..",                false },
        { "bidi",       "a\xe2\x80\xae",     false },
        { "newline",    "a\nb",              false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusalOfName (c.name) == nullptr, c.accepted) << c.label;
}

// Coverage goes by whole segments. "ab" is not under "a" although it starts with it, and an empty
// folder covers nothing, not even an empty path.
TEST (BlobPathRules, AFolderCoversItselfAndWhatLiesBelowIt)
{
    struct Case { const char* path; const char* folder; bool covered; };
    for (const auto& c : { Case { "a", "a", true }, Case { "a/b", "a", true }, Case { "a/b/c", "a/b", true },
                           Case { "ab", "a", false }, Case { "ab/c", "a", false }, Case { "a", "a/b", false },
                           Case { "b/a", "a", false }, Case { "a", "", false }, Case { "", "", false } })
        EXPECT_EQ (listing::pathrules::isAtOrUnder (c.path, c.folder), c.covered) << c.path << " under " << c.folder;
}

// The control and bidi characters are removed one by one, so the text after an escape byte
// ("[31m") stays. Each undecodable byte becomes one three-byte replacement sequence: the truncated
// two-byte tail gives two of them.
TEST (DisplayText, ControlAndBidiCharactersAreRemovedAndBrokenBytesReplaced)
{
    struct CleanCase { const char* label; std::string in; std::string out; };
    const std::vector<CleanCase> cases {
        { "plain",          "Song.wav",                         "Song.wav" },
        { "utf8Kept",       "Gr\xc3\xbc\xc3\x9f" "e \xe6\x9b\xb2", "Gr\xc3\xbc\xc3\x9f" "e \xe6\x9b\xb2" },
        { "override",       "evil\xe2\x80\xaetxt.exe",          "eviltxt.exe" },
        { "isolates",       "\xe2\x81\xa6" "a\xe2\x81\xa9",     "a" },
        { "marks",          "\xe2\x80\x8e" "a\xe2\x80\x8f" "b\xd8\x9c", "ab" },
        { "c0",             "a\tb\nc\rd\x1b[31m",               "abcd[31m" },
        { "delAndC1",       "a\x7f" "b\xc2\x85" "c\xc2\x9b" "d", "abcd" },
        { "brokenBytes",    "a\xff" "b\xe6\x9b",                "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" },
        { "nul",            std::string ("a\0b", 3),           "ab" },
        { "empty",          "",                                 "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (listing::cleanForDisplay (c.in), c.out) << c.label;

    // The juce::String overload must give the same result as the std::string one.
    const auto shown = listing::cleanForDisplay (juce::String::fromUTF8 ("evil\xe2\x80\xaetxt.exe"));
    EXPECT_EQ (shown, juce::String ("eviltxt.exe"));
}
