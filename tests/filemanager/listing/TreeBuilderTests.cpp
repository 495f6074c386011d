/*
 * Tests the pure listing functions on fixed input: tree building, change marking, the known-files
 * map and the listing signature. Blobs are given relative to a user prefix, and blobsOf adds one
 * blob under another user's prefix that must never show up. everyCase packs sorting, markers,
 * empty segments, refused names and deep nesting into one listing. That listing then serves as the
 * baseline for the change-mark and known-files tests.
 */
#include "TreeDump.h"

#include <KnownFiles.h>
#include <TreeBuilder.h>

#include <gtest/gtest.h>

#include <set>

using listing::buildParsedTree;
using listing::computeFileChanges;

namespace
{
// Tree paths and known-file keys are relative to this prefix.
const std::string prefix = "users/u1/";

// size and modified feed change detection; a changed modified time alone counts as a change, as
// with d.txt below.
struct ListedBlob
{
    std::string relativePath;   // after the prefix
    std::int64_t size;
    std::int64_t modified;
};

// One listing that holds every case of the layout, in no particular order.
const std::vector<ListedBlob> everyCase {
    { "d.txt", 4, 100 },
    { "a/b/", 0, 100 },                         // marker: folder a/b, no file row
    { "a/c.txt", 3, 100 },
    { "Zeta", 1, 100 },                         // upper case before lower case
    { "alpha", 2, 100 },
    { "alpha.txt", 2, 100 },                    // a name before the longer names it begins
    { "zz/", 0, 100 },                          // a folder before every file, aa included
    { "aa", 5, 100 },
    { "x..y.txt", 1, 100 },                     // refused: two dots inside a name
    { "a/../escape.txt", 1, 100 },              // refused: a dot-dot segment
    { "a\\b.txt", 1, 100 },                     // refused: backslash
    { "tab\tname", 1, 100 },                    // refused: control byte
    { "unit\x1fsep", 1, 100 },                  // refused: control byte
    { "a//b.txt", 7, 100 },                     // empty segment: folder a, path kept as listed
    { "/lead.txt", 11, 100 },                   // leading slash: at the root
    { "Gr\xc3\xbc\xc3\x9f" "e.txt", 8, 100 },  // UTF-8 is shown
    { "bidi\xe2\x80\xaetxt.exe", 9, 100 },     // shown as listed; the rows clean it for display
    { "deep/1/2/3/4/5/6/7/8/9/leaf", 10, 100 },
    { "deep/1/2/", 0, 100 },                    // a marker of a folder that also holds blobs
    { "m/n/", 0, 100 },
    { "m/", 0, 100 },
    { "", 0, 100 },                             // the prefix itself: kept, no row
};

// At each level, folders precede files, and each group is in byte order: upper case first, and
// "alpha" before "alpha.txt". Folder rows show their path without a trailing slash; file rows show
// their listed path and size. Refused, foreign and prefix-only blobs have no row.
const char* const expectedTree =
    "a/ [a]\n"
    "  b/ [a/b]\n"
    "  b.txt [a//b.txt] 7\n"
    "  c.txt [a/c.txt] 3\n"
    "deep/ [deep]\n"
    "  1/ [deep/1]\n"
    "    2/ [deep/1/2]\n"
    "      3/ [deep/1/2/3]\n"
    "        4/ [deep/1/2/3/4]\n"
    "          5/ [deep/1/2/3/4/5]\n"
    "            6/ [deep/1/2/3/4/5/6]\n"
    "              7/ [deep/1/2/3/4/5/6/7]\n"
    "                8/ [deep/1/2/3/4/5/6/7/8]\n"
    "                  9/ [deep/1/2/3/4/5/6/7/8/9]\n"
    "                    leaf [deep/1/2/3/4/5/6/7/8/9/leaf] 10\n"
    "m/ [m]\n"
    "  n/ [m/n]\n"
    "zz/ [zz]\n"
    "Gr\xc3\xbc\xc3\x9f" "e.txt [Gr\xc3\xbc\xc3\x9f" "e.txt] 8\n"
    "Zeta [Zeta] 1\n"
    "aa [aa] 5\n"
    "alpha [alpha] 2\n"
    "alpha.txt [alpha.txt] 2\n"
    "bidi\xe2\x80\xaetxt.exe [bidi\xe2\x80\xaetxt.exe] 9\n"
    "d.txt [d.txt] 4\n"
    "lead.txt [/lead.txt] 11\n";

// Prefixes each relative path and appends one blob from another user's prefix, which trees and
// known files must leave out.
std::vector<BlobInfo> blobsOf (const std::vector<ListedBlob>& listed)
{
    std::vector<BlobInfo> blobs;
    for (const auto& b : listed)
        blobs.push_back ({ prefix + b.relativePath, b.size, b.modified });
    blobs.push_back ({ "users/u2/foreign.txt", 1, 100 });   // another scope's blob
    return blobs;
}

// Wraps the blobs in a shared const vector, as buildKnownFilesMap takes them.
KnownFilesMap knownFilesOf (std::vector<BlobInfo> blobs)
{
    return listing::buildKnownFilesMap (std::make_shared<const std::vector<BlobInfo>> (std::move (blobs)), prefix);
}
} // namespace

TEST (ParsedTree, OneListingOfEveryLayoutCaseGivesTheSortedTree)
{
    // Every row of everyCase is compared with expectedTree in one dump.
    const auto tree = buildParsedTree (blobsOf (everyCase), prefix);

    EXPECT_EQ (dumpTree (tree->root), expectedTree);
    EXPECT_TRUE (tree->root.isFolder);
    EXPECT_TRUE (tree->root.name.empty() && tree->root.path.empty());
    // everyCase has 22 entries, and removing the five refused leaves 17. The foreign blob added by
    // blobsOf is not counted.
    EXPECT_EQ (tree->keptEntries, everyCase.size() - 5) << "five refused; markers and the prefix itself are kept";
}

TEST (ParsedTree, AnEmptyPrefixTakesEveryBlobAndAListingOfNothingGivesAnEmptyRoot)
{
    // With an empty prefix no blob is foreign, so users/u2 becomes two nested folders.
    const auto all = buildParsedTree ({ { "users/u2/foreign.txt", 1, 0 } }, "");
    EXPECT_EQ (dumpTree (all->root), "users/ [users]\n  u2/ [users/u2]\n    foreign.txt [users/u2/foreign.txt] 1\n");

    const auto none = buildParsedTree ({}, prefix);
    EXPECT_TRUE (none->root.children.empty());
    EXPECT_EQ (none->keptEntries, 0u);
}

TEST (ParsedTree, NamesAndPathsStayIntactAcrossManyAndVeryLongTexts)
{
    // Enough rows to fill several of the tree's text blocks, with texts
    // longer than a block between them.
    std::vector<BlobInfo> blobs;
    std::vector<std::string> paths;
    for (int i = 0; i < 3000; ++i)
    {
        // Three names are far longer than the rest: i = 500, 1500 and 2500 give 70500, 71500 and
        // 72500 characters. i % 7 spreads the rows over folders d0 to d6.
        const auto name = i % 1000 == 500 ? std::string (70000 + i, 'n') : "file " + std::to_string (i) + ".wav";
        paths.push_back ("d" + std::to_string (i % 7) + "/" + name);
        blobs.push_back ({ prefix + paths.back(), i, 0 });
    }

    const auto tree = buildParsedTree (blobs, prefix);

    std::multiset<std::string> found;
    for (const auto* folder : tree->root.children)
        for (const auto* file : folder->children)
        {
            // Each file's path must be its folder's path, a slash and its own name. The full
            // multiset of paths must also match the input, so no text was cut or overlapped.
            EXPECT_EQ (file->path.substr (0, folder->path.size() + 1), std::string (folder->path) + "/");
            EXPECT_EQ (file->path.substr (folder->path.size() + 1), file->name);
            found.insert (std::string (file->path));
        }
    EXPECT_EQ (found, std::multiset<std::string> (paths.begin(), paths.end()));
}

TEST (ChangeMarks, ASecondListingMarksNewAndModifiedFilesAndTheirFoldersTakeTheStrongestMark)
{
    const auto first = blobsOf (everyCase);
    const auto known = knownFilesOf (first);

    auto second = everyCase;
    second.push_back ({ "deep/1/new.txt", 1, 200 });                 // new, below folders
    for (auto& b : second)
    {
        // a/c.txt changes size and d.txt changes time. The marker's new time and the new marker
        // a/new/ must mark nothing.
        if (b.relativePath == "a/c.txt")  b.size = 30;               // other size
        if (b.relativePath == "d.txt")    b.modified = 200;          // other time
        if (b.relativePath == "a/b/")     b.modified = 300;          // a marker is never a change
    }
    second.push_back ({ "a/new/", 0, 200 });                         // a new marker neither
    const auto blobs = blobsOf (second);

    auto tree = buildParsedTree (blobs, prefix);
    // computeFileChanges reports whether anything was marked.
    ASSERT_TRUE (computeFileChanges (tree->root, known, blobs, prefix));

    const auto dump = dumpTree (tree->root);
    // a is marked modified through c.txt, while deep and deep/1 are marked new. The root is new,
    // so a new mark outranks a modified one.
    EXPECT_NE (dump.find ("a/ [a] mod\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("  b/ [a/b]\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("  new/ [a/new]\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("  c.txt [a/c.txt] 30 mod\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("  b.txt [a//b.txt] 7\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("deep/ [deep] new\n  1/ [deep/1] new\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("    2/ [deep/1/2]\n"), std::string::npos) << "a sibling folder without changes stays unmarked\n" << dump;
    EXPECT_NE (dump.find ("    new.txt [deep/1/new.txt] 1 new\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("d.txt [d.txt] 4 mod\n"), std::string::npos) << dump;
    EXPECT_NE (dump.find ("aa [aa] 5\n"), std::string::npos) << dump;
    EXPECT_EQ (tree->root.changeType, FileChangeType::newFile);
}

TEST (ChangeMarks, TheSameListingAgainMarksNothing)
{
    const auto blobs = blobsOf (everyCase);
    auto tree = buildParsedTree (blobs, prefix);

    // Comparing a listing with its own known files marks nothing and leaves the dump identical.
    EXPECT_FALSE (computeFileChanges (tree->root, knownFilesOf (blobs), blobs, prefix));
    EXPECT_EQ (dumpTree (tree->root), expectedTree);
}

TEST (ChangeMarks, KnownFilesHoldFilesOnlyByTheirListedPath)
{
    const auto known = knownFilesOf (blobsOf (everyCase));

    // Keys are the paths after the prefix exactly as listed, so doubled and leading slashes stay.
    // Refused names are still kept, but markers, the prefix itself and foreign blobs are not.
    EXPECT_EQ (known.count ("a/b/"), 0u) << "markers are no files";
    EXPECT_EQ (known.count (""), 0u) << "the prefix itself is no file";
    EXPECT_EQ (known.count ("foreign.txt"), 0u);
    EXPECT_EQ (known.at ("a//b.txt"), (KnownFileInfo { 7, 100 }));
    EXPECT_EQ (known.at ("/lead.txt"), (KnownFileInfo { 11, 100 }));
    EXPECT_EQ (known.count ("x..y.txt"), 1u) << "change detection covers every listed file";
    // at() throws std::out_of_range for a missing key.
    EXPECT_THROW (known.at ("a/b"), std::out_of_range);
    EXPECT_TRUE (KnownFilesMap().empty());
    EXPECT_EQ (KnownFilesMap().count ("d.txt"), 0u);
}

TEST (ChangeMarks, KnownFilesFindEveryFileOfALargeListingAndNoOther)
{
    std::vector<BlobInfo> blobs;
    for (int i = 0; i < 5000; ++i)
        blobs.push_back ({ prefix + "f/" + std::to_string (i), i, 100 });
    // A path listed twice keeps the later entry, so the size stays 5000 and f/7 has size 70 and
    // time 200.
    blobs.push_back ({ prefix + "f/7", 70, 200 });   // listed again: the later one counts

    const auto known = knownFilesOf (blobs);
    EXPECT_EQ (known.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (known.at ("f/" + std::to_string (i)), (i == 7 ? KnownFileInfo { 70, 200 } : KnownFileInfo { i, 100 })) << i;
    // Keys that never appeared are absent.
    for (int i = 5000; i < 10000; ++i)
        ASSERT_EQ (known.count ("f/" + std::to_string (i)), 0u) << i;
}

TEST (ListingSignature, CoversEveryBlobInListedOrder)
{
    const std::vector<BlobInfo> blobs { { "p/b", 2, 20 }, { "p/a/", 0, 10 }, { "p/x..y", 5, -1 } };
    // One line per blob in input order, path:size:modified, including markers, refused names and
    // negative times. No blobs give an empty signature.
    EXPECT_EQ (listing::listingSignature (blobs), "p/b:2:20\np/a/:0:10\np/x..y:5:-1\n");
    EXPECT_EQ (listing::listingSignature ({}), "");
}
