#pragma once

#include "SessionEnvironment.h"
#include "SignedInUser.h"

/** What the plug-in keeps on this machine for a user, removed when the user
    signs out or the backend has deleted their account. Needs nothing of an
    editor but the environment: the deletion's part also runs when its answer
    comes after the editor has closed. Message thread.

    The drag cache, the application-data folder and the log are shared by
    every editor of the process: they are cleared as a whole only while no
    other user is signed in in the process (SignedInUsers); otherwise only
    the leaving user's drag-cache copies go. */

/** The drag cache at a sign-out (leaving: the user who signs out, or null):
    kept whole when it is set to survive logout; otherwise emptied, or, while
    another user is signed in in this process, only the leaving user's
    copies removed. */
void clearDragCacheAtSignOut (const SessionEnvironment& environment, const backend::SignedInUser* leaving);

/** After the account of deleted was deleted at the backend. The account is
    its user and every provider's user of its address (AccountIdentity).

    First every other session of the process signed in to the account ends
    (its window shows the sign-in screen), and nothing of theirs is written
    afterwards. Then, while the account's user is the one signed in
    (signedInHere: in the editor that asked; and the process session is the
    account's, or nobody's when that editor still shows them) and no other
    user is signed in in this process, everything goes: the process session,
    every drag-cache copy whatever its setting for surviving logout, the
    account's stored credentials, the application-data folder with
    everything in it (symbolic links are removed, never followed) and the
    log file. Each step goes on whatever the one before it reported. The
    stored credentials are removed off the message thread, each under its
    credential's lock and after the steps this process asked for on it
    before; what became of them is logged once all have answered.

    Otherwise the answer is late, or the process is shared: the folder, the
    log and the process session may be another user's, so only the account's
    own stored credentials, its drag-cache copies and a process session of
    the account go. Returns whether everything went. */
bool removeLocalAccountData (const SessionEnvironment& environment, const backend::SignedInUser& deleted, bool signedInHere);
