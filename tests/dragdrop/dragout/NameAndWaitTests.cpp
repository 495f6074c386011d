/*
 * Tests, with no network, three steps of the drag-out path. makeSafeLeafName turns a
 * server-supplied item name into one file name, and childInside resolves a name under a folder or
 * refuses it. DragOutService::waitCeilingMs maps a file size to how long a drop may wait.
 * DragOutRequest::fromDescription parses a drag description into a request. The expected name is
 * compared as a string and is also written as a real file in a fresh temporary folder, so the file
 * system running the tests must accept it as one plain file.
 */
#include "DragCache.h"
#include "DragOutRequest.h"
#include "DragOutService.h"
#include "SafeLeafName.h"

#include <TempFolder.h>

#include <gtest/gtest.h>

namespace nameandwaittests
{
using namespace dragout;

TEST (SafeLeafName, HostileNamesBecomePlainFilesInsideTheFolder)
{
    // Names are UTF-8; a bidi control or superscript digit is its own literal
    // piece, so that no hex escape runs into the letters after it.
    struct Case { const char* serverName; const char* leaf; };
    // Each pair is the name the server sends and the leaf expected back; the second half of the
    // list shows that names merely resembling devices pass through unchanged.
    const Case cases[] = {
        // Paths, drives, streams and characters Windows refuses.
        { "C:x.dll", "C_x.dll" },
        { "a:b", "a_b" },
        { "..\\x", ".._x" },
        { "../../etc/passwd", ".._.._etc_passwd" },
        { "/abs", "_abs" },
        { "~root/.ssh", "_root_.ssh" },
        { " ~", "_" },
        { "a*b?c\"d<e>f|g", "a_b_c_d_e_f_g" },
        { "..", "download" },
        { " . ", "download" },
        { "", "download" },
        { "name. ", "name" },

        // Control characters: C0, DEL and C1.
        { "a\tb\x01" "c", "a_b_c" },
        { "a\x7f" "b\r\n.wav", "a_b__.wav" },
        { "a" "\xc2\x85" "b" "\xc2\x9b" "c", "a_b_c" },

        // Bidi controls: the override that makes "song" RLO "vaw.exe" show
        // as songexe.wav, the other embeddings and overrides, the isolates
        // and the marks.
        { "song" "\xe2\x80\xae" "vaw.exe", "song_vaw.exe" },
        { "a" "\xe2\x80\xaa" "b" "\xe2\x80\xab" "c" "\xe2\x80\xac" "d" "\xe2\x80\xad" "e", "a_b_c_d_e" },
        { "x" "\xe2\x81\xa6" "y" "\xe2\x81\xa7" "z" "\xe2\x81\xa8" "w" "\xe2\x81\xa9" ".wav", "x_y_z_w_.wav" },
        { "\xe2\x80\x8e" "mark" "\xe2\x80\x8f" "ed" "\xd8\x9c" ".wav", "_mark_ed_.wav" },

        // Devices, in any case, with extensions, trailing dots and spaces.
        { "CON", "_CON" },
        { "CON.txt", "_CON.txt" },
        { "con .wav", "_con .wav" },
        { "Prn. . .", "_Prn" },
        { "aux.", "_aux" },
        { "nul.tar.gz", "_nul.tar.gz" },
        { "COM0", "_COM0" },
        { "Com7", "_Com7" },
        { "com9.mid", "_com9.mid" },
        { "LPT0.wav", "_LPT0.wav" },
        { "lpt1.mid", "_lpt1.mid" },
        { "LpT9 ", "_LpT9" },
        { "COM" "\xc2\xb9", "_COM" "\xc2\xb9" },
        { "com" "\xc2\xb2" ".wav", "_com" "\xc2\xb2" ".wav" },
        { "Com" "\xc2\xb3" " .txt.", "_Com" "\xc2\xb3" " .txt" },
        { "LPT" "\xc2\xb9" ".mid", "_LPT" "\xc2\xb9" ".mid" },
        { "lpt" "\xc2\xb2", "_lpt" "\xc2\xb2" },
        { "LPT" "\xc2\xb3" ".x.y", "_LPT" "\xc2\xb3" ".x.y" },
        { "CONIN$", "_CONIN$" },
        { "conout$.log", "_conout$.log" },

        // Names that only look like devices.
        { "COM10", "COM10" },
        { "LPT", "LPT" },
        { "COMA.wav", "COMA.wav" },
        { "console.wav", "console.wav" },
        { "NULL", "NULL" },
        { "_CON", "_CON" },
        { "Take 1 (mix).wav", "Take 1 (mix).wav" },
    };

    // Every case gets its own TempFolder, so a listing of exactly one entry shows that this name
    // alone produced that file and nothing beside it.
    for (const auto& c : cases)
    {
        // Both strings are decoded as UTF-8, so multi-byte control characters reach
        // makeSafeLeafName and the comparison as single characters.
        const auto leaf = makeSafeLeafName (juce::String::fromUTF8 (c.serverName));
        EXPECT_EQ (leaf, juce::String::fromUTF8 (c.leaf)) << c.serverName;

        // The name really makes one file directly inside the folder, on this system.
        testsupport::TempFolder temp;
        ASSERT_TRUE (temp.root.createDirectory());
        // childInside answers an empty juce::File when it refuses a name, so a sanitised leaf it
        // still refuses fails here.
        const auto file = childInside (temp.root, leaf);
        ASSERT_NE (file, juce::File()) << c.serverName;
        ASSERT_TRUE (file.replaceWithText ("x")) << c.serverName;
        // Equal parents mean the leaf created no subfolder and climbed out of none.
        EXPECT_EQ (file.getParentDirectory(), temp.root);
        const auto listed = temp.root.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (listed.size(), 1) << c.serverName;
        EXPECT_EQ (listed[0].loadFileAsString(), "x");
    }
}

TEST (SafeLeafName, LongNamesAreCappedWithTheirExtensionAndStayClearOfDevices)
{
    // 300 'n' plus ".wav" is 304 characters, more than maxLeafLength, so the cut has to keep the
    // extension and land exactly on the cap.
    const auto capped = makeSafeLeafName (juce::String::repeatedString ("n", 300) + ".wav");
    EXPECT_EQ (capped.length(), maxLeafLength);
    EXPECT_TRUE (capped.endsWith (".wav"));

    // The cut leaves "CON" and spaces before the kept extension: the trim
    // would make that the device's name.
    EXPECT_EQ (makeSafeLeafName ("CON" + juce::String::repeatedString (" ", 150) + "x.wav"), "_CON.wav");

    // A device name with a long tail keeps its '_' through the cut.
    const auto tail = makeSafeLeafName ("nul." + juce::String::repeatedString ("t", 300));
    // The cut falls inside the long extension, yet the leading '_' added for the device name
    // survives it.
    EXPECT_EQ (tail.length(), maxLeafLength);
    EXPECT_TRUE (tail.startsWith ("_nul.")) << tail;
}

TEST (SafeLeafName, ChildInsideRefusesAnythingButALeaf)
{
    // The drag folder is never created, so these refusals come from the name alone.
    const testsupport::TempFolder temp;
    const auto folder = temp.root.getChildFile ("drag-1");
    for (const auto* name : { "", "a/b", "a\\b", "C:x", "..", "." })
        EXPECT_EQ (childInside (folder, name), juce::File()) << name;
}

TEST (DragOutWait, CeilingGrowsWithTheFileSize)
{
    // One MiB is 1048576 bytes. The cases sit on each side of every step: 3000 ms below 10 MiB
    // (negative and zero included), 6000 from 10 MiB, 10000 from 50 MiB, 15000 from 100 MiB up to
    // just under 250 MiB, and 20000 from 250 MiB.
    constexpr juce::int64 mib = 1048576;
    struct Case { juce::int64 size; int ceilingMs; };
    for (const auto c : { Case { -1, 3000 }, Case { 0, 3000 }, Case { 9 * mib, 3000 },
                          Case { 10 * mib, 6000 }, Case { 50 * mib - 1, 6000 }, Case { 50 * mib, 10000 },
                          Case { 100 * mib, 15000 }, Case { 250 * mib - 1, 15000 },
                          Case { 250 * mib, 20000 }, Case { 300 * mib, 20000 } })
        EXPECT_EQ (DragOutService::waitCeilingMs (c.size), c.ceilingMs) << c.size;
}

TEST (DragOutRequest, OnlyTheFirstItemWhenItIsAFileWithABlobPathOfANamedScope)
{
    // Wraps the items in a full description; the project scope takes its id from sourceProjectId,
    // as the ScopeKey::project ("p1") check shows.
    const auto description = [] (const juce::String& itemsJson, const juce::String& scope = R"("project")")
    {
        return juce::JSON::parse (R"({ "items": )" + itemsJson + R"(, "sourceScope": )" + scope
                                  + R"(, "sourceProjectId": "p1", "itemCount": 1 })");
    };

    // Of two items only the first is taken; its size is beyond 32 bits, so sizeBytes must carry a
    // 64-bit value.
    auto request = DragOutRequest::fromDescription (
        description (R"([ { "blobPath": "Mix/a.wav", "isFolder": false, "itemName": "a.wav", "sizeInBytes": 12345678901 },
                          { "blobPath": "b.wav", "isFolder": false, "itemName": "b.wav", "sizeInBytes": 1 } ])"));
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->blobPath, "Mix/a.wav");
    EXPECT_EQ (request->itemName, "a.wav");
    EXPECT_EQ (request->scope, ScopeKey::project ("p1"));
    EXPECT_EQ (request->user, nullptr) << "the drag's user is the caller's to give";
    EXPECT_EQ (request->sizeBytes, 12345678901LL);

    // The request's cacheKey is only compared once a user is given, and it uses that user's id
    // ("u1").
    request->user = std::make_shared<backend::SignedInUser> ("google", "u1", "u1@quillmere.test", "token");
    EXPECT_EQ (request->cacheKey(), DragCache::makeKey ("u1", "project", "p1", "Mix/a.wav"));

    // Refused in turn: a folder, an empty blobPath, an item without isFolder, an empty list, a
    // non-array and a non-object item.
    for (const auto* items : { R"([ { "blobPath": "Mix/", "isFolder": true, "itemName": "Mix" } ])",
                               R"([ { "blobPath": "", "isFolder": false, "itemName": "a" } ])",
                               R"([ { "blobPath": "a", "itemName": "a" } ])",
                               R"([])", R"("nothing")", R"([ 1 ])" })
        EXPECT_FALSE (DragOutRequest::fromDescription (description (items)).has_value()) << items;

    // A description that is no JSON object at all gives no request either.
    EXPECT_FALSE (DragOutRequest::fromDescription ({}).has_value());

    const auto file = R"([ { "blobPath": "a.wav", "isFolder": false, "itemName": "a.wav" } ])";
    // An empty, capitalised, unknown or null scope is refused; "shared" gives ScopeKey::shared,
    // with no project id.
    for (const auto* scope : { R"("")", R"("Personal")", R"("both")", R"(null)" })
        EXPECT_FALSE (DragOutRequest::fromDescription (description (file, scope)).has_value()) << scope;
    EXPECT_EQ (DragOutRequest::fromDescription (description (file, R"("shared")"))->scope, ScopeKey::shared());
}
} // namespace nameandwaittests
