#pragma once

#include <string>

/** Where an editor's sign-in and session are: one value at a time.

    opening           the editor opened and its restore reads the stored
                      credentials: nothing shows but the theme toggle, and
                      "Restoring session..." once that takes longer than a
                      moment
    signedOut         the sign-in buttons, idle (perhaps with an error line)
    signingIn         a provider's sign-in was started from its button
    failureCountdown  a sign-in failed: its text counts down to the buttons
    restoring         a restored session before its start: the first message,
                      a token refresh, or the wait before the next attempt
    connecting        the backend is initialising the user
    gated             the update notice or the e-mail verification holds it
    signedIn          the pages show the user's data */
enum class SessionState
{
    opening,
    signedOut,
    signingIn,
    failureCountdown,
    restoring,
    connecting,
    gated,
    signedIn
};

/** "signedOut", "signingIn", ...: for log lines and test output. */
const char* toString (SessionState state) noexcept;

/** A session is under way: restoring, connecting, gated or signed in. The
    tabs then have the editor's area, and the sign-in buttons are hidden. */
bool isUnderWay (SessionState state) noexcept;
