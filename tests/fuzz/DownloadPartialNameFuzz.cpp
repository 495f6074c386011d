// File names found in a folder a download goes to: a download removes a file
// only when its name has the form of a download's partial file, and the
// partial name it gives any target is of that form, never the target's own
// name, and short enough for a file system.

#include "DownloadPartials.h"
#include "FuzzCheck.h"

#include <algorithm>
#include <cstring>

namespace partials = itemcommands::partials;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto name = fuzz::textOf (data, size);
    const std::string suffix = partials::suffix;

    if (partials::isPartialName (name))
    {
        fuzz::require (name.size() >= 1 + 1 + partials::idDigits + suffix.size(), "something before the id");
        fuzz::require (name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0, "the partial ending");
        const auto id = name.substr (name.size() - suffix.size() - partials::idDigits, partials::idDigits);
        fuzz::require (std::all_of (id.begin(), id.end(), [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }),
                       "a lower-case hex id");
    }

    const std::string id = "0123456789abcdef";
    const auto partial = partials::nameFor (name, id);
    fuzz::require (partials::isPartialName (partial), "a download's own partial is recognised");
    fuzz::require (partial != name || name.compare (name.size() - suffix.size() - id.size(), id.size(), id) == 0,
                   "never the target's own name, but for a target named as a partial of that very id");
    fuzz::require (partial.size() <= partials::maxBaseBytes + 1 + partials::idDigits + suffix.size(), "within a file system's names");

    // The cut falls between characters: whatever the target's name held
    // before it, the base is a prefix of that name (or the stand-in for none).
    const auto base = partial.substr (0, partial.size() - 1 - partials::idDigits - suffix.size());
    fuzz::require (name.empty() ? base == "download" : name.compare (0, base.size(), base) == 0, "the target's name begins it");
    const auto continues = [] (char c) { return (static_cast<unsigned char> (c) & 0xc0) == 0x80; };
    // A cut inside a character only when no place between characters was
    // left after the first byte (a name that is no UTF-8).
    if (! name.empty() && base.size() < name.size() && continues (name[base.size()]))
        fuzz::require (std::all_of (base.begin() + 1, base.end(), continues), "cut between characters, when there are any");
    return 0;
}
