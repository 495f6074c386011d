#pragma once

#include <cstdint>

namespace dragdrop
{
/** The drop effects of an OLE drag, as their bit values. */
namespace dropeffect
{
constexpr std::uint32_t none = 0;
constexpr std::uint32_t copy = 1;
constexpr std::uint32_t move = 2;
constexpr std::uint32_t link = 4;
} // namespace dropeffect

/** The effect the editor answers a file drag with: copy while it takes
    drops and the source allows a copy, otherwise none. It never offers
    more than the source allows, and never a move: a dropped file is
    uploaded, the original stays where it is. */
constexpr std::uint32_t fileDropEffect (bool takingDrops, std::uint32_t allowedBySource)
{
    return takingDrops && (allowedBySource & dropeffect::copy) != 0 ? dropeffect::copy : dropeffect::none;
}
} // namespace dragdrop
