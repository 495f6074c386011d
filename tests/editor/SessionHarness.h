#pragma once

#include "DragCache.h"
#include "RefreshFlights.h"
#include "SessionController.h"
#include "SessionFakes.h"
#include "SignOutRemovals.h"
#include "SignedInUsers.h"
#include "TempFolder.h"
#include "UserRequests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/** One session controller with every collaborator a stand-in the test
    answers, and the states a test starts from, each reached the way a user
    reaches it. Needs a message manager on the calling thread. */
namespace sessiontest
{
/** One session with everything it talks to. */
struct Harness
{
    Harness()
    {
        environment.appDataFolder = temp.root.getChildFile ("app-data");
        environment.logFile = temp.root.getChildFile ("quillmere.log");
        environment.credentialStore = store;
        environment.dialogs = dialogs;
        environment.clock = clock;
        environment.credentialLocking = std::make_shared<InPlaceCredentialLocking>();
        environment.fileWriting = std::make_shared<InPlaceFileWriting>();
        environment.processSessionOverride = &processSession;
        environment.signedInUsersOverride = &signedInUsers;
        environment.signOutRemovalsOverride = &signOutRemovals;
        environment.dragCacheOverride = &dragCache;

        // Tokens an earlier test's refresh could not save are not this one's.
        for (const auto provider : { OAuthProvider::google, OAuthProvider::github,
                                     OAuthProvider::discord, OAuthProvider::microsoft })
            RefreshFlights::forProcess().keepUnsaved (provider, std::nullopt);
    }

    /** A stored Google credential: valid for an hour, or already expired. */
    void storeGoogle (bool expired)
    {
        auto result = signedInAs (expired ? "old-token" : "stored-token");
        result.expiresIn = expired ? 0 : 3600;
        store->saveToken (result, OAuthProvider::google);
    }

    void start()
    {
        session = std::make_unique<SessionController> (environment,
                                                       SharedOAuthManagers { google, github, discord, microsoft },
                                                       backend, view, SessionController::restoreSession (environment));
        session->setRefreshRetryDelayForTesting (100);
        session->start();
        clock->runPosted();
    }

    /** As an editor opens: the store read off the message thread. */
    void open()
    {
        session = std::make_unique<SessionController> (environment,
                                                       SharedOAuthManagers { google, github, discord, microsoft },
                                                       backend, view, SessionController::beginRestore (environment));
        session->start();
        clock->runPosted();
    }

    bool opened() const { return session->getState() != SessionState::opening; }

    bool credentialKept() const { return store->records.count (OAuthProvider::google) != 0; }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            session->timerCallback();
    }

    testsupport::TempFolder temp;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MemoryTokenStore> store = std::make_shared<MemoryTokenStore>();
    std::shared_ptr<AnsweredDialogs> dialogs = std::make_shared<AnsweredDialogs>();
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<ScriptedProvider> google = std::make_shared<ScriptedProvider> (OAuthProvider::google);
    std::shared_ptr<ScriptedProvider> github = std::make_shared<ScriptedProvider> (OAuthProvider::github);
    std::shared_ptr<ScriptedProvider> discord = std::make_shared<ScriptedProvider> (OAuthProvider::discord);
    std::shared_ptr<ScriptedProvider> microsoft = std::make_shared<ScriptedProvider> (OAuthProvider::microsoft);
    ProcessSession processSession;
    SignedInUsers signedInUsers;                // the process's: a second session over environment shares it
    SignOutRemovals signOutRemovals;            // the process's, too
    DragCache dragCache { temp.root.getChildFile ("app-data").getChildFile ("cache") };
    RecordingView view;
    SessionEnvironment environment;
    std::unique_ptr<SessionController> session;
};

/** A session whose steps over the stored credential run in the module's
    lanes under the cross-process lock, as an editor's do. */
struct LaneHarness : Harness
{
    LaneHarness() { environment.credentialLocking = CredentialLocking::acrossProcesses(); }
};

//==============================================================================
// The states a test starts from.

void signedOut (Harness& h);
void signingIn (Harness& h);
void failureCountdown (Harness& h);

/** A restored, expired credential whose first refresh failed for a reason
    that may pass: the wait before the second attempt. */
void restoring (Harness& h);
void connecting (Harness& h);
void gated (Harness& h);
void signedIn (Harness& h);

struct PageRequests;

/** Signed in; then the backend refuses the token of pages' request, and the
    renewal holds the credential's lock while the provider holds its
    refresh's answer. */
void refreshHeldAtTheProvider (Harness& h, PageRequests& pages);

//==============================================================================
/** Requests made for a user, held until the test refuses them. */
struct PageRequests
{
    struct Sent
    {
        std::string token;
        backend::ErrorHandler fail;
    };

    void send (const backend::UserRef& user)
    {
        backend::sendAs (user,
                         [this] (const std::string&, const std::string& token, backend::ErrorHandler fail)
                         {
                             sent.push_back ({ token, std::move (fail) });
                         },
                         [this] (const backend::ErrorResponse& error) { failures.push_back (error.statusCode); });
    }

    void refuseAll()
    {
        for (auto& request : std::exchange (sent, {}))
            request.fail ({ "Invalid or expired token", 401 });
    }

    std::vector<Sent> sent;
    std::vector<int> failures;
};
} // namespace sessiontest
