/*
 * Turns one parsed callback request into the server's verdict. A request with a parse error, or
 * without this sign-in's state, is turned away. Otherwise the error parameter is checked first and
 * then the code parameter, and together they pick the verdict kind, the message and the result
 * page. constantTimeEquals compares the two states.
 */
#include "CallbackVerdict.h"

namespace auth
{
namespace
{
const char* describe (CallbackRequestError error)
{
    switch (error)
    {
        case CallbackRequestError::none:               return "none";
        case CallbackRequestError::tooLarge:           return "request too large";
        case CallbackRequestError::incomplete:         return "incomplete request";
        case CallbackRequestError::notACallback:       return "not GET /callback";
        case CallbackRequestError::malformedQuery:     return "malformed query";
        case CallbackRequestError::duplicateParameter: return "duplicate parameter";
    }
    return "unknown";
}

// Keeps the struct's defaults: kind turnedAway, the failed page and badRequest true. Only the
// reason is set, and it is always one of the fixed texts in this file.
CallbackVerdict turnedAway (const char* reason)
{
    CallbackVerdict verdict;
    verdict.reason = reason;
    return verdict;
}
} // namespace

bool constantTimeEquals (const std::string& a, const std::string& b) noexcept
{
    // The length of a state is no secret; its characters are.
    if (a.size() != b.size())
        return false;

    // Every byte pair is visited and their XORs are OR-ed together, so the loop runs the full
    // length wherever the first difference is. For "ab" against "ac", 'b' ^ 'c' gives 0x01, so
    // difference ends non-zero.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char> (a[i] ^ b[i]);
    return difference == 0;
}

CallbackVerdict judgeCallback (const CallbackRequest& request, const std::string& expectedState)
{
    // Parse errors are checked first, so a malformed or duplicated state is never compared.
    if (request.error != CallbackRequestError::none)
        return turnedAway (describe (request.error));

    // An error needs the state as much as a code does: otherwise any page the
    // user visits could end the sign-in by pointing the browser here.
    if (expectedState.empty() || ! request.has ("state")
        || ! constantTimeEquals (request.value ("state"), expectedState))
        return turnedAway ("state missing or not this sign-in's");

    CallbackVerdict verdict;
    // From here on the request belongs to this sign-in, so its page is not sent as a bad request.
    verdict.badRequest = false;

    // The error is read before the code, so a request carrying both fails the sign-in.
    const auto error = request.value ("error");
    if (! error.empty())
    {
        verdict.kind = CallbackVerdict::Kind::error;
        // access_denied gets the cancelled page and a fixed message. Any other error shows its
        // description, or the bare error name when no description came.
        if (error == "access_denied")
        {
            verdict.page = ResultPage::cancelled;
            verdict.errorMessage = "Authentication canceled by user.";
        }
        else
        {
            const auto description = request.value ("error_description");
            verdict.page = ResultPage::failed;
            verdict.errorMessage = "OAuth authentication failed: " + (description.empty() ? error : description);
        }
        return verdict;
    }

    const auto code = request.value ("code");
    if (! code.empty())
    {
        verdict.kind = CallbackVerdict::Kind::code;
        verdict.code = code;
        verdict.page = ResultPage::success;
        return verdict;
    }

    // The state matched, but both error and code are absent or empty; value() gives an empty
    // string in either case.
    verdict.kind = CallbackVerdict::Kind::unusable;
    verdict.page = ResultPage::failed;
    verdict.errorMessage = "The browser returned no sign-in result. Please try again.";
    return verdict;
}
} // namespace auth
