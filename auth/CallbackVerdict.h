#pragma once

#include "CallbackRequest.h"
#include "ResultPage.h"

#include <string>

namespace auth
{
/** What the callback server does with one request. */
struct CallbackVerdict
{
    enum class Kind
    {
        turnedAway,   // not this sign-in's callback: answered 400, the server waits on
        code,         // the authorization code of this sign-in
        error,        // this sign-in failed or was cancelled at the provider
        unusable      // this sign-in's callback, but with neither code nor error
    };

    Kind kind = Kind::turnedAway;
    std::string code;           // for code
    std::string errorMessage;   // for error and unusable: the text the sign-in fails with
    std::string reason;         // for turnedAway: why, for the log (never a value from the request)
    ResultPage page = ResultPage::failed;
    bool badRequest = true;
};

/** Judges a parsed request against the state of the sign-in under way. Only
    a request whose state matches, compared in constant time, ends the wait:
    a code, an error or an unusable answer. An error wins over a code that
    came with it. Pure. */
CallbackVerdict judgeCallback (const CallbackRequest& request, const std::string& expectedState);

/** Compares two strings in a time that does not depend on where they differ. */
bool constantTimeEquals (const std::string& a, const std::string& b) noexcept;
} // namespace auth
