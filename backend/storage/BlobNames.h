#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace storage
{
/** The rules a blob name must meet before it is sent, and before a listed
    name reaches a caller that turns it into a local path. Pure functions;
    any thread. */
namespace blobnames
{
    /** Why the name may not be used: "an empty name", "a '.' or '..' segment",
        "a NUL character"; nullptr when it may. Segments are split at '/' and
        at '\\' alike: a server or a Windows path may take either for a
        separator. A folder marker's trailing "/" is an empty last segment,
        which is allowed. */
    const char* refusalOf (const std::string& name);

    /** Percent-decoding of a name the service listed as Encoded="true": "%XY"
        becomes that byte, everything else (a '+' included) stays as it is.
        Empty when an escape is not "%" and two hex digits. */
    std::optional<std::string> percentDecoded (const std::string& text);

    /** The name as it may appear in a log line: control characters as '?',
        cut after maxLoggedNameBytes (at a UTF-8 character boundary, marked
        "..."), then passed through the log redaction. */
    std::string forLog (const std::string& name);

    inline constexpr std::size_t maxLoggedNameBytes = 120;
}
} // namespace storage
