#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dragdrop
{
/** The file list a CF_HDROP drag carries: a DROPFILES header of five
    little-endian 32-bit words (offset of the names, the drop point x and y,
    the non-client flag, the wide flag) followed by the names, each ended by a
    zero, and one more zero after the last.

    Plain bytes in and out, so the same code serves the Win32 layer, the tests
    on every platform and the fuzzer. Any thread. */
namespace dropfiles
{
constexpr std::size_t headerSize = 20;

/** The block for these paths with UTF-16 names: 20 + the names' units with
    their terminators + one more terminator, times two for the names. Empty
    when the list is empty or a path is empty or not valid UTF-8. */
std::vector<std::uint8_t> build (const std::vector<std::string>& utf8Paths);

/** The names of a block, as UTF-8, in the block's order. A block that is too
    short or whose name offset points outside it yields nothing. Reading stops
    at the empty name that ends the list or at the end of the block; a name the
    block cuts off without its terminator is dropped. A wide name that is not
    valid UTF-16 is skipped, and so is a narrow (code-page) name with bytes
    outside ASCII, since its code page is not known here. */
std::vector<std::string> read (const std::uint8_t* data, std::size_t size);
} // namespace dropfiles
} // namespace dragdrop
