// Version texts as the backend may send them: reading never fails, the
// comparison is a strict order, and parts written back read the same.

#include "FuzzCheck.h"
#include "VersionCompare.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzz::textOf (data, size);
    const auto parts = version::parseVersion (text);

    fuzz::require (parts == version::parseVersion (text), "reading is deterministic");
    fuzz::require (! version::isVersionBelow (text, text), "no version is below itself");
    fuzz::require (! (version::isVersionBelow (text, "0.7.6.1") && version::isVersionBelow ("0.7.6.1", text)),
                   "never below and above at once");

    std::string written;
    for (std::size_t i = 0; i < parts.size(); ++i)
        written += (i > 0 ? "." : "") + std::to_string (parts[i]);
    fuzz::require (version::parseVersion (written) == parts, "parts written back read the same");
    return 0;
}
