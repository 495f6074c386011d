#pragma once

#include "SessionEnvironment.h"
#include "SignedInUser.h"

/** What the plug-in keeps on this machine for an account the backend has
    just deleted, removed. Needs nothing of an editor but the environment: it
    also runs when the deletion's answer comes after the editor has closed.
    Message thread.

    While the account's user is still the one signed in (signedInHere: in
    the editor that asked; and the process session is theirs, or nobody's
    when that editor still shows them), everything goes: the process session,
    every drag-cache copy whatever its setting for surviving logout, the
    user's stored credentials (their provider's record, and another
    provider's record of the same e-mail address), the application-data
    folder with everything in it (symbolic links are removed, never
    followed) and the log file. Each step goes on whatever the one before it
    reported.

    Once another user has signed in, or the user signed out, the answer is
    late: those files and the process session may be someone else's now, so
    only the deleted user's own stored record goes, if it still is theirs.
    Returns whether everything went. */
bool removeLocalAccountData (const SessionEnvironment& environment, const backend::SignedInUser& deleted, bool signedInHere);
