// The DROPFILES block as bytes: the layout the outgoing drag hands to OLE and
// the reader that takes a dropped list apart.

#include "DropFilesBlock.h"
#include "FileDropEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dropfilesblocktests
{
using namespace dragdrop;
using Bytes = std::vector<std::uint8_t>;

namespace
{
// Four bytes, lowest byte first.
Bytes word (std::uint32_t value)
{
    return { static_cast<std::uint8_t> (value), static_cast<std::uint8_t> (value >> 8),
             static_cast<std::uint8_t> (value >> 16), static_cast<std::uint8_t> (value >> 24) };
}

/** A block by hand: header with the given offset and wide flag, then raw bytes. */
Bytes handMadeBlock (std::uint32_t offset, bool wide, const Bytes& names)
{
    Bytes block;
    // Five 32-bit words, 20 bytes: the offset to the names, three zero words, then 1 for wide
    // names or 0 for narrow ones. An offset of 20 puts the names right after the header.
    for (auto value : { offset, 0u, 0u, 0u, wide ? 1u : 0u })
    {
        const auto bytes = word (value);
        block.insert (block.end(), bytes.begin(), bytes.end());
    }
    block.insert (block.end(), names.begin(), names.end());
    return block;
}

// Each UTF-16 unit is written low byte first.
Bytes wideUnits (std::initializer_list<std::uint16_t> units)
{
    Bytes bytes;
    for (auto unit : units)
    {
        bytes.push_back (static_cast<std::uint8_t> (unit));
        bytes.push_back (static_cast<std::uint8_t> (unit >> 8));
    }
    return bytes;
}

std::vector<std::string> readBlock (const Bytes& block)
{
    return dropfiles::read (block.data(), block.size());
}
} // namespace

TEST (DropFilesBlock, OnePathHasTheHeaderTheWideNameAndTwoTerminators)
{
    const auto block = dropfiles::build ({ "C:\\a.wav" });

    Bytes expected = handMadeBlock (20, true, wideUnits ({ 'C', ':', '\\', 'a', '.', 'w', 'a', 'v', 0, 0 }));
    // Twenty header bytes plus ten 2-byte units: eight for the name, one ending it and one ending
    // the list.
    ASSERT_EQ (block.size(), 40u);   // 2 x 8 units + 24
    EXPECT_EQ (block, expected);
}

TEST (DropFilesBlock, NamesOutsideAsciiAndOutsideTheBasicPlaneSurviveARoundTrip)
{
    const std::vector<std::string> paths {
        "C:\\M\xc3\xbasica\\\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.wav",   // Música\ドラム.wav
        "D:\\\xf0\x9f\x8e\xb5 take 2.wav",                                // an emoji: a surrogate pair
        "C:\\plain.aif" };

    const auto block = dropfiles::build (paths);

    // The emoji takes two UTF-16 units: the size counts units, not characters.
    std::size_t units = 0;
    for (const auto* name : { u"C:\\M\u00fasica\\\u30c9\u30e9\u30e0.wav", u"D:\\\U0001F3B5 take 2.wav", u"C:\\plain.aif" })
        units += std::u16string (name).size() + 1;
    // Each name adds its units plus its terminator, and one more unit ends the list. Every unit is
    // two bytes after the 20-byte header.
    EXPECT_EQ (block.size(), 20 + 2 * (units + 1));

    // Reading the block back must give the same UTF-8 paths in the same order.
    EXPECT_EQ (readBlock (block), paths);
}

TEST (DropFilesBlock, BuildRefusesWhatCannotBeAName)
{
    // An empty list, an empty name anywhere in the list, or a path that is not valid UTF-8 makes
    // build return an empty block rather than one that leaves the name out.
    EXPECT_TRUE (dropfiles::build ({}).empty());
    EXPECT_TRUE (dropfiles::build ({ "" }).empty());
    EXPECT_TRUE (dropfiles::build ({ "C:\\ok.wav", "" }).empty());

    for (const auto& invalid : { std::string ("C:\\\xff.wav"),          // not a UTF-8 byte
                                       std::string ("C:\\\xc3"),              // cut-off sequence
                                       std::string ("C:\\\xc0\xaf.wav"),      // overlong '/'
                                       std::string ("C:\\\xed\xa0\x80.wav"),  // an encoded surrogate
                                       std::string ("C:\\\xf4\x90\x80\x80") }) // above U+10FFFF
        EXPECT_TRUE (dropfiles::build ({ invalid }).empty()) << invalid;
}

TEST (DropFilesBlock, ReaderTakesOnlyWhatTheBlockReallyHolds)
{
    const auto ab = wideUnits ({ 'a', 0, 'b', 0, 0 });

    struct Case { const char* what; Bytes block; std::vector<std::string> names; };
    // The reader returns nothing when the block is shorter than the header or the offset does not
    // land within the bytes after it, even for offsets that would overflow when added. It stops at
    // the first empty name. It keeps only names whose terminator is present, and drops any name
    // holding a lone surrogate or a narrow byte above ASCII instead of cutting it short. It still
    // reads names that start at an odd offset.
    const std::vector<Case> cases {
        { "empty block", {}, {} },
        { "shorter than the header", Bytes (19, 0), {} },
        { "header only", handMadeBlock (20, true, {}), {} },
        { "offset inside the header", handMadeBlock (8, true, ab), {} },
        { "offset past the end", handMadeBlock (200, true, ab), {} },
        { "offset near 4 GiB", handMadeBlock (0xfffffffe, true, ab), {} },
        { "two names", handMadeBlock (20, true, ab), { "a", "b" } },
        { "no final terminator", handMadeBlock (20, true, wideUnits ({ 'a', 0, 'b', 0 })), { "a", "b" } },
        { "last name cut off", handMadeBlock (20, true, wideUnits ({ 'a', 0, 'b', 'c' })), { "a" } },
        { "odd byte at the end", [&] { auto b = handMadeBlock (20, true, wideUnits ({ 'a', 0, 'b' })); b.push_back (0); return b; }(), { "a" } },
        { "empty list", handMadeBlock (20, true, wideUnits ({ 0, 0 })), {} },
        { "names after the list's end are ignored", handMadeBlock (20, true, wideUnits ({ 'a', 0, 0, 'b', 0, 0 })), { "a" } },
        { "lone high surrogate skipped", handMadeBlock (20, true, wideUnits ({ 0xd83c, 'x', 0, 'b', 0, 0 })), { "b" } },
        { "lone low surrogate skipped", handMadeBlock (20, true, wideUnits ({ 0xdfb5, 0, 'b', 0, 0 })), { "b" } },
        { "surrogate pair", handMadeBlock (20, true, wideUnits ({ 0xd83c, 0xdfb5, 0, 0 })), { "\xf0\x9f\x8e\xb5" } },
        { "odd offset", [&] { auto b = handMadeBlock (21, true, {}); b.push_back (0xee); auto n = wideUnits ({ 'z', 0, 0 }); b.insert (b.end(), n.begin(), n.end()); return b; }(), { "z" } },
        { "narrow ASCII names", handMadeBlock (20, false, { 'a', 0, 'b', 'c', 0, 0 }), { "a", "bc" } },
        { "narrow name outside ASCII skipped", handMadeBlock (20, false, { 'a', 0xe9, 0, 'b', 0, 0 }), { "b" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readBlock (c.block), c.names) << c.what;

    // A null pointer yields nothing, whatever size is given.
    EXPECT_TRUE (dropfiles::read (nullptr, 64).empty());
}

TEST (FileDropEffect, CopyOnlyWhileTakingDropsAndOnlyWhenTheSourceAllowsIt)
{
    namespace fx = dropeffect;
    struct Case { bool taking; std::uint32_t allowed; std::uint32_t effect; };

    // The effect is copy only while the gate takes drops and the source's allowed set includes
    // copy. Move or link alone gives none.
    for (const auto& c : { Case { true, fx::copy, fx::copy },
                           Case { true, fx::copy | fx::move | fx::link, fx::copy },
                           Case { true, fx::move, fx::none },           // never more than the source allows
                           Case { true, fx::link, fx::none },
                           Case { true, fx::none, fx::none },
                           Case { false, fx::copy | fx::move, fx::none } }) // signed out, or the editor's own drag
        EXPECT_EQ (fileDropEffect (c.taking, c.allowed), c.effect) << c.taking << " " << c.allowed;
}
} // namespace dropfilesblocktests
