/*
 * Gives each session state a name for logs and tests, and sorts the states into those where a
 * session is under way and those before one starts.
 */
#include "SessionState.h"

const char* toString (SessionState state) noexcept
{
    switch (state)
    {
        case SessionState::opening:          return "opening";
        case SessionState::signedOut:        return "signedOut";
        case SessionState::signingIn:        return "signingIn";
        case SessionState::failureCountdown: return "failureCountdown";
        case SessionState::restoring:        return "restoring";
        case SessionState::connecting:       return "connecting";
        case SessionState::gated:            return "gated";
        case SessionState::signedIn:         return "signedIn";
    }
    // Only reached for a value outside the enumerators, such as a cast integer.
    return "?";
}

bool isUnderWay (SessionState state) noexcept
{
    switch (state)
    {
        case SessionState::restoring:
        case SessionState::connecting:
        case SessionState::gated:
        case SessionState::signedIn:
            // Gated counts as under way, so the sign-in buttons stay hidden while the update or
            // verification box is shown.
            return true;
        case SessionState::opening:
        case SessionState::signedOut:
        case SessionState::signingIn:
        case SessionState::failureCountdown:
            break;
    }
    return false;
}
