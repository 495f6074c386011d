#pragma once

#include "BackendRecords.h"
#include "SessionState.h"
#include "SignInDisplay.h"
#include "SignedInUser.h"

#include <string>

/** What the session controller makes the editor do: show the sign-in
    screen's content, run or stop the editor's one-second timer, hand the
    session's signed-in user to the pages and take it back. The editor
    implements it; the session's transition tests record it.

    The pages get the user object itself, never copies of its strings: a
    renewed token reaches them without being handed round, and once the
    session ends the user, nothing queued for it acts any more.

    Message thread only. The controller calls it only from its own entry
    points, never from its constructor. */
class SessionView
{
public:
    virtual ~SessionView() = default;

    virtual void showSignInDisplay (const SignInDisplay& display) = 0;

    /** On: (re)starts the one-second timer, whose ticks call
        SessionController::timerCallback. Off: stops it. */
    virtual void setTicking (bool on) = 0;

    /** A session starts: the projects page gets the user, the pages'
        callbacks are installed. The Files page gets nothing yet. */
    virtual void wireViewsAfterLogin (const backend::UserRef& user) = 0;

    /** The backend let the user through: the pages get the user, quota,
        plan and region, and show, sized to the saved window size. */
    virtual void switchToFileManagerView (const backend::UserRef& user, const backend::InitializeResponse& response,
                                          const std::string& latestPluginVersion) = 0;

    /** The sign-in screen takes over from the pages. */
    virtual void hidePages() = 0;

    /** Every logout and the account deletion run this once the user has
        ended and before anything else is cleared: what the previous user
        left in this editor goes (the Files page's data and grants, the
        Projects page's projects and invitations, the Account page's lines
        and figures). The drag cache is the process's: the session clears
        it. Unless the account was deleted, the Files page first keeps its
        open folders, as its own Logout button does; after a deletion
        nothing of the user is written back. */
    virtual void forgetUserLocalState (bool accountDeleted) = 0;

    /** Stops what still runs for the signed-in user and would write their
        files (a drag's fetch into the drag cache); nothing of theirs is
        written afterwards. Runs first on every logout and before an account
        deletion removes the local data. */
    virtual void stopUserTransfers() = 0;
};
