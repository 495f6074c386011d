#pragma once

#include "SessionEnvironment.h"

/** Removes what the plug-in keeps for the user on this machine once the
    backend has deleted the account: the process session, every drag-cache
    copy whatever its setting for surviving logout, the stored credentials of
    Google, GitHub, Discord and Microsoft, the application-data folder with
    everything in it (symbolic links are removed, never followed) and the log
    file. Each step
    goes on whatever the one before it reported; failures are ignored.
    Needs nothing of an editor but the environment: it also runs when the
    deletion's answer comes after the editor has closed. Message thread. */
void removeLocalAccountData (const SessionEnvironment& environment);
