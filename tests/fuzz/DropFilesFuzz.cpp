// The file list of a dropped CF_HDROP block (DropFilesBlock.h): bytes from
// another program, read into UTF-8 names.
// Holds: no crash and no read outside the block; every name is non-empty,
// has no NUL and is valid UTF-8 (the builder, which refuses anything else,
// takes the names and its block reads back as the same names); there are
// never more names than the block could hold.

#include "DropFilesBlock.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so a read past it is caught.
    const std::vector<std::uint8_t> block (data, data + size);
    const auto names = dragdrop::dropfiles::read (block.data(), block.size());

    fuzz::require (names.size() <= size / 2, "no more names than the block holds");
    if (names.empty())
        return 0;

    for (const auto& name : names)
        fuzz::require (! name.empty() && name.find ('\0') == std::string::npos, "a name is a non-empty C string");

    const auto rebuilt = dragdrop::dropfiles::build (names);
    fuzz::require (! rebuilt.empty(), "every name is valid UTF-8");
    fuzz::require (dragdrop::dropfiles::read (rebuilt.data(), rebuilt.size()) == names, "names survive a round trip");
    return 0;
}
