#pragma once

#include "CredentialLocking.h"
#include "DialogService.h"
#include "ProcessSession.h"
#include "SessionClock.h"
#include "SessionFileWriting.h"
#include "TokenStore.h"

#include <juce_core/juce_core.h>

#include <memory>

class DragCache;
class SignOutRemovals;
class SignedInUsers;

/** What an editor's session keeps and removes on this machine, how it asks
    the user and what time it reads: the application-data folder, the log
    file, the credential store, the dialog service, the drag cache, the
    process session, the users the process's editors have signed in, the
    clock and where the session's small files are written. forThisUser gives the real ones; tests hand an editor temporary
    folders, an in-memory store, dialogs they answer and a clock they move,
    so that no test touches a real user's files. */
struct SessionEnvironment
{
    juce::File appDataFolder;
    juce::File logFile;
    std::shared_ptr<auth::TokenStore> credentialStore;

    /** Null: the editor's own (the one its pages ask through). */
    std::shared_ptr<ui::DialogService> dialogs;

    /** Null: the module threads under the cross-process lock
        (CredentialLocking::acrossProcesses). */
    std::shared_ptr<CredentialLocking> credentialLocking;

    /** Null: the message loop's (SessionClock::messageLoop). */
    std::shared_ptr<SessionClock> clock;

    /** Null: the process's thread for them (SessionFileWriting::inTurn). */
    std::shared_ptr<SessionFileWriting> fileWriting;

    /** Null: the process's drag cache (DragCache::getInstance). Not owned. */
    DragCache* dragCacheOverride = nullptr;

    /** Null: the process's session (getProcessSession). Not owned. */
    ProcessSession* processSessionOverride = nullptr;

    /** Null: the process's (SignedInUsers::ofThisProcess). Not owned. */
    SignedInUsers* signedInUsersOverride = nullptr;

    /** Null: the process's (SignOutRemovals::ofThisProcess). Not owned. */
    SignOutRemovals* signOutRemovalsOverride = nullptr;

    DragCache& dragCache() const;
    ProcessSession& processSession() const;
    SignedInUsers& signedInUsers() const;
    SignOutRemovals& signOutRemovals() const;
    std::shared_ptr<SessionFileWriting> sessionFileWriting() const;
    std::shared_ptr<CredentialLocking> locking() const;
    std::shared_ptr<SessionClock> sessionClock() const;

    /** The product's application-data folder, the logger's file, the
        credential manager, the process's drag cache, session and signed-in
        users and the message loop's clock; the dialogs are left to the editor. */
    static SessionEnvironment forThisUser();
};
