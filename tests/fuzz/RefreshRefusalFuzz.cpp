// A token endpoint's answer to a refresh, whatever its status and body: the
// rule that decides whether the stored credential may go never crashes, and
// says yes only for the provider's own "invalid_grant" refusal outside a
// server failure; the status alone never decides, and a refusal never reads
// as a success.

#include "FuzzCheck.h"
#include "ProviderAnswers.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input (data, size);
    const int high = input.byte();
    const int status = (high << 2) | (input.byte() & 3);   // 0 to 1023: every status class
    const auto body = input.rest();

    const auto refused = auth::answers::refusesGrant (status, body);
    if (refused)
    {
        fuzz::require (status < 500, "a server failure never refuses");
        fuzz::require (body.find ("invalid_grant") != std::string::npos, "only an invalid_grant answer refuses");
        fuzz::require (! auth::answers::readGoogleTokenAnswer (body).success
                           && ! auth::answers::readFormTokenAnswer (body, {}).success,
                       "a refused answer never reads as a success");
    }
    if (status < 500)
        fuzz::require (refused == auth::answers::refusesGrant (status < 400 ? 400 : 200, body),
                       "below 500 the status alone does not decide");
    fuzz::require (auth::answers::refusesGrant (status, body) == refused, "the same answer decides the same");
    return 0;
}
