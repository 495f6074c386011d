#include "DragOutRequest.h"
#include "DragOutService.h"
#include "SafeLeafName.h"

#include <TempFolder.h>

#include <gtest/gtest.h>

using namespace dragout;

TEST (SafeLeafName, HostileNamesBecomePlainFilesInsideTheFolder)
{
    struct Case { const char* serverName; const char* leaf; };
    const auto longName = juce::String::repeatedString ("n", 300) + ".wav";
    for (const auto c : { Case { "C:x.dll", "C_x.dll" },
                          Case { "a:b", "a_b" },
                          Case { "CON", "_CON" },
                          Case { "..\\x", ".._x" },
                          Case { "name. ", "name" },
                          Case { "CON.txt", "_CON.txt" },
                          Case { "con .wav", "_con .wav" },
                          Case { "Com7", "_Com7" },
                          Case { "lpt1.mid", "_lpt1.mid" },
                          Case { "COM0", "COM0" },
                          Case { "console.wav", "console.wav" },
                          Case { "../../etc/passwd", ".._.._etc_passwd" },
                          Case { "/abs", "_abs" },
                          Case { "a\tb\x01" "c", "a_b_c" },
                          Case { "..", "download" },
                          Case { " . ", "download" },
                          Case { "", "download" },
                          Case { "Take 1 (mix).wav", "Take 1 (mix).wav" } })
    {
        const auto leaf = makeSafeLeafName (juce::String::fromUTF8 (c.serverName));
        EXPECT_EQ (leaf, juce::String (c.leaf)) << c.serverName;

        // The name really makes one file directly inside the folder, on this system.
        testsupport::TempFolder temp;
        ASSERT_TRUE (temp.root.createDirectory());
        const auto file = childInside (temp.root, leaf);
        ASSERT_NE (file, juce::File()) << c.serverName;
        ASSERT_TRUE (file.replaceWithText ("x")) << c.serverName;
        EXPECT_EQ (file.getParentDirectory(), temp.root);
        const auto listed = temp.root.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (listed.size(), 1) << c.serverName;
        EXPECT_EQ (listed[0].loadFileAsString(), "x");
    }

    const auto capped = makeSafeLeafName (longName);
    EXPECT_EQ (capped.length(), maxLeafLength);
    EXPECT_TRUE (capped.endsWith (".wav"));
}

TEST (SafeLeafName, ChildInsideRefusesAnythingButALeaf)
{
    const testsupport::TempFolder temp;
    const auto folder = temp.root.getChildFile ("drag-1");
    for (const auto* name : { "", "a/b", "a\\b", "C:x", "..", "." })
        EXPECT_EQ (childInside (folder, name), juce::File()) << name;
}

TEST (DragOutWait, CeilingGrowsWithTheFileSize)
{
    constexpr juce::int64 mib = 1048576;
    struct Case { juce::int64 size; int ceilingMs; };
    for (const auto c : { Case { -1, 3000 }, Case { 0, 3000 }, Case { 9 * mib, 3000 },
                          Case { 10 * mib, 6000 }, Case { 50 * mib - 1, 6000 }, Case { 50 * mib, 10000 },
                          Case { 100 * mib, 15000 }, Case { 250 * mib - 1, 15000 },
                          Case { 250 * mib, 20000 }, Case { 300 * mib, 20000 } })
        EXPECT_EQ (DragOutService::waitCeilingMs (c.size), c.ceilingMs) << c.size;
}

TEST (DragOutRequest, OnlyTheFirstItemWhenItIsAFileWithABlobPath)
{
    const auto description = [] (const juce::String& itemsJson)
    {
        return juce::JSON::parse (R"({ "items": )" + itemsJson
                                  + R"(, "sourceScope": "project", "sourceProjectId": "p1", "itemCount": 1 })");
    };

    const auto request = DragOutRequest::fromDescription (
        description (R"([ { "blobPath": "Mix/a.wav", "isFolder": false, "itemName": "a.wav", "sizeInBytes": 12345678901 },
                          { "blobPath": "b.wav", "isFolder": false, "itemName": "b.wav", "sizeInBytes": 1 } ])"), "u1");
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->blobPath, "Mix/a.wav");
    EXPECT_EQ (request->itemName, "a.wav");
    EXPECT_EQ (request->scope, "project");
    EXPECT_EQ (request->projectId, "p1");
    EXPECT_EQ (request->userId, "u1");
    EXPECT_EQ (request->sizeBytes, 12345678901LL);

    for (const auto* items : { R"([ { "blobPath": "Mix/", "isFolder": true, "itemName": "Mix" } ])",
                               R"([ { "blobPath": "", "isFolder": false, "itemName": "a" } ])",
                               R"([ { "blobPath": "a", "itemName": "a" } ])",
                               R"([])", R"("nothing")", R"([ 1 ])" })
        EXPECT_FALSE (DragOutRequest::fromDescription (description (items), "u1").has_value()) << items;

    EXPECT_FALSE (DragOutRequest::fromDescription ({}, "u1").has_value());
}
