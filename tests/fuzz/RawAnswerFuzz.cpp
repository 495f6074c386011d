// libFuzzer target for what the tests and the demo's stand-in browser read from
// a server: the answer split into status, head and body (RawAnswer.h), a
// header's value, and the title of the page in the body (PageTitle.h).
// Holds: no crash; the status is 0 or one from 100 to 599; head and body are the
// answer's own start and end; a header's value and the title are text the
// answer holds.

#include "FuzzCheck.h"
#include "PageTitle.h"
#include "RawHttp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string received (reinterpret_cast<const char*> (data), size);
    const auto answer = rawhttp::parseAnswer (received);

    fuzz::require (answer.status == 0 || (answer.status >= 100 && answer.status <= 599));
    fuzz::require (received.compare (0, answer.headers.size(), answer.headers) == 0);
    fuzz::require (answer.body.size() <= received.size()
             && received.compare (received.size() - answer.body.size(), answer.body.size(), answer.body) == 0);
    fuzz::require (answer.headers.size() + answer.body.size() <= received.size());

    for (const auto* name : { "Location", "content-type", "" })
    {
        const auto value = answer.header (name);
        fuzz::require (value.empty() || answer.headers.find (value) != std::string::npos);
    }

    const auto title = rawhttp::pageTitle (answer.body);
    fuzz::require (title.empty() || answer.body.find (title) != std::string::npos);
    return 0;
}
