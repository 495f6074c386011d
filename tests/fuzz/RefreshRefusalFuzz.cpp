// A token endpoint's answer to a refresh, whatever its status and body: the
// rule that decides whether the stored credential may go never crashes, and
// says yes only for a bad grant or client status or an invalid_grant error.

#include "FuzzCheck.h"
#include "ProviderAnswers.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input (data, size);
    const int high = input.byte();
    const int status = (high << 2) | (input.byte() & 3);   // 0 to 1023: every status class
    const auto body = input.rest();

    const auto refused = auth::answers::refusesGrant (status, body);
    if (status == 400 || status == 401)
        fuzz::require (refused, "a 400 or 401 always refuses");
    if (refused && status != 400 && status != 401)
        fuzz::require (body.find ("invalid_grant") != std::string::npos, "otherwise only an invalid_grant answer refuses");
    fuzz::require (auth::answers::refusesGrant (status, body) == refused, "the same answer decides the same");
    return 0;
}
