// One host process opening an editor over the machine's stored credential:
// it restores as a new editor does and, the stored token having expired, runs
// the restore's refresh. It starts once the file its argument names exists,
// so that two of them restore at the same moment, and prints what the
// refresh came to: "renewed <access token>" or why it gave up.

#include "CredentialLocking.h"
#include "CredentialRenewal.h"
#include "MessagePump.h"
#include "ModuleThreads.h"
#include "RestoreRefresh.h"
#include "SessionRestore.h"
#include "SharedOAuthManagers.h"
#include "StoredCredential.h"
#include "TokenStorage.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
        return 2;

    const juce::File go (juce::String::fromUTF8 (argv[1]));
    int exitCode = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        if (! testsupport::pumpUntil ([&go] { return go.exists(); }, std::chrono::seconds (30)))
            return 3;

        auto store = std::make_shared<TokenStorage>();
        ProcessSession processSession;
        const auto restored = auth::restoreSession (processSession, *store, [] { return auth::currentUnixSeconds(); });
        if (! restored.pendingRefresh)
        {
            std::cout << "no refresh pending" << std::endl;
            return 4;
        }

        const auto clock = SessionClock::messageLoop();
        StoredCredential credential (store, getSharedOAuthManagers(), CredentialLocking::acrossProcesses());
        CredentialRenewal renewal (credential, processSession, clock, {});

        std::string outcome;
        RestoreRefresh::Hooks hooks;
        hooks.onAttempt = [] {};
        hooks.onWaiting = [] {};
        hooks.onRefreshed = [&outcome] (const OAuthResult& tokens) { outcome = "renewed " + tokens.accessToken; };
        hooks.onGaveUp = [&outcome] (const RefreshLanding& last) { outcome = "gave up: " + last.error; };

        RestoreRefresh refresh (renewal, clock, CredentialOwner::of (restored.pendingRefreshProvider, restored.userId), 100, hooks);
        refresh.attemptTokenRefresh();
        testsupport::pumpUntil ([&outcome] { return ! outcome.empty(); }, std::chrono::seconds (60));

        std::cout << outcome << std::endl;
        exitCode = outcome.rfind ("renewed ", 0) == 0 ? 0 : 1;
    }

    backend::ModuleThreads::getInstance().drain (std::chrono::seconds (10));
    return exitCode;
}
