// libFuzzer target for the loopback callback server's request parser: the one
// piece of the sign-in that reads bytes any local program or web page can send.
// A parse that succeeds must hold only decoded names and values without NUL,
// no name twice, and never more than the size bounds.

#include "FuzzCheck.h"
#include "CallbackRequest.h"
#include "CallbackVerdict.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view head (reinterpret_cast<const char*> (data), size);
    const auto request = auth::parseCallbackRequest (head);

    if (request.error != auth::CallbackRequestError::none)
    {
        fuzz::require (request.parameters.empty());
        return 0;
    }

    fuzz::require (size <= auth::maxCallbackRequestBytes);
    fuzz::require (auth::hasCompleteRequestHead (head));

    // Within every bound: the request line, each header line and their count.
    const auto end = head.find ("\r\n\r\n");
    std::size_t lines = 0;
    for (std::size_t at = 0; at <= end;)
    {
        const auto lineEnd = head.find ("\r\n", at);
        fuzz::require (lineEnd - at <= (at == 0 ? auth::maxRequestLineBytes : auth::maxHeaderLineBytes));
        ++lines;
        at = lineEnd + 2;
    }
    fuzz::require (lines <= auth::maxHeaderLines + 1);

    std::set<std::string> names;
    for (const auto& [name, value] : request.parameters)
    {
        fuzz::require (! name.empty());
        fuzz::require (name.find ('\0') == std::string::npos);
        fuzz::require (value.find ('\0') == std::string::npos);
        fuzz::require (names.insert (name).second);
        // Decoded text never grows: every escape is three bytes for one.
        fuzz::require (name.size() + value.size() < size);
    }

    // The verdict never accepts what carries no matching state.
    const auto verdict = auth::judgeCallback (request, "0123456789abcdef0123456789abcdef");
    if (verdict.kind != auth::CallbackVerdict::Kind::turnedAway)
        fuzz::require (request.value ("state") == "0123456789abcdef0123456789abcdef");

    return 0;
}
